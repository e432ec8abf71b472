// Checks of the rules the code relies on, such as "room is made before a
// text is placed": on in debug builds and in the sanitized build (which
// defines ZOFRIN_CHECKS), compiled away in the builds that ship.
#pragma once

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(ZOFRIN_CHECKS)
#define ZOFRIN_ASSERT(condition)                                                            \
  ((condition)                                                                              \
       ? void(0)                                                                            \
       : (std::fprintf(stderr, "%s:%d: broken rule: %s\n", __FILE__, __LINE__, #condition), \
          std::abort()))
#else
#define ZOFRIN_ASSERT(condition) void(0)
#endif
