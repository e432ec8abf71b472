// The name the desktop knows the program by: the desktop entry's file name,
// the icon name, the software centre's component id and the name owned on
// the session bus. The list files' type keeps its own name.
#pragma once

namespace zofrin {

inline constexpr char kApplicationId[] = "org.zofrin.Zofrin";
inline constexpr char kListMimeType[] = "application/x-zofrin-list";

}  // namespace zofrin
