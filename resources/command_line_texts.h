// What the desktop program prints on its standard output when asked for its
// usage or version on the command line.
#pragma once

#include "generated/build_info.h"

namespace zofrin::texts {

inline constexpr char kCommandLineUsage[] =
    "Usage: zofrin [FILE]\n"
    "       zofrin /p FILE\n"
    "       zofrin /pt FILE PRINTER DRIVER PORT\n"
    "\n"
    "Keeps lists of e-mail addresses. Opens the address list file FILE (*.lse), or an\n"
    "empty list. When Zofrin already runs, FILE opens in its window instead.\n"
    "\n"
    "  /p, /pt     open FILE without a window, then end (Zofrin has no printing)\n"
    "  --help      show this help and end\n"
    "  --version   show the version and end\n"
    "\n"
    "Switches may begin with / or - and stand anywhere; unknown ones are ignored.\n"
    "The toolkit's own options, such as -platform NAME, are taken as well.\n";

inline constexpr char kCommandLineVersion[] = "Zofrin " ZOFRIN_VERSION "\n";

}  // namespace zofrin::texts
