# Debian's hardening, on every build, so that the tests run what the package
# ships: the compiler and linker flags dpkg-buildflags gives a package with
# every hardening feature on (fortified string and memory functions, a strong
# stack protector, format checks, relocations read-only and bound at start),
# and position-independent executables.
option(ZOFRIN_HARDEN "Build with Debian's hardening flags (from dpkg-buildflags)" ON)
if(NOT ZOFRIN_HARDEN)
  return()
endif()

find_program(ZOFRIN_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT ZOFRIN_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "dpkg-buildflags is missing: install dpkg-dev, or configure with "
                      "-DZOFRIN_HARDEN=OFF")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${ZOFRIN_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # The build type chooses optimization and debug information, and the
  # sources keep their full paths for the debugger.
  list(FILTER flags EXCLUDE REGEX "^-(O|g|f[a-z]*-prefix-map=)")
  # AddressSanitizer has no interceptors for glibc's checked copies
  # (__memcpy_chk and the like) that fortified calls become, so those would
  # escape its checks: the sanitized build keeps the plain functions. Without
  # optimization the compiler knows no object sizes, so there is nothing to
  # fortify (as dpkg-buildflags leaves it out for noopt).
  if(ZOFRIN_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(FILTER flags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  endif()
  if(kind STREQUAL LDFLAGS)
    add_link_options(${flags})
  else()
    add_compile_options(${flags})
  endif()
  list(APPEND ZOFRIN_HARDENING_FLAGS ${flags})
endforeach()
message(STATUS "Hardening flags: ${ZOFRIN_HARDENING_FLAGS}")

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
