// The name the desktop knows the program by (set in CMakeLists.txt, see
// generated/build_info.h). The list files' type keeps its own name.
#pragma once

#include "generated/build_info.h"

namespace zofrin {

inline constexpr char kApplicationId[] = ZOFRIN_APPLICATION_ID;
inline constexpr char kListMimeType[] = "application/x-zofrin-list";

}  // namespace zofrin
