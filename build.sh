#!/usr/bin/env bash
# Sets up a Debian 12 machine for Zofrin, builds it, and then runs it, tests
# it or packages it:
#   ./build.sh run      install what building and running need, build the
#                       programs, start Zofrin
#   ./build.sh test     install the test tools too, build everything and run
#                       every test; then build everything again with
#                       AddressSanitizer and UBSan (clang), run every test
#                       there, and fuzz the list reader, the scanner and
#                       zofrin-cli for a minute each; compiler warnings and
#                       sources that differ from .clang-format fail it
#   ./build.sh package  install what building a package needs, build the
#                       programs and make build/zofrin_VERSION_amd64.deb
# Packages are installed with apt-get, as root or through sudo, and only
# those that are missing. The test action exits non-zero when any stage
# fails, after running them all.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="${ZOFRIN_BUILD_DIR:-$here/build}"
# The sanitized build, with the fuzzers, lives beside the normal one.
check_build="${ZOFRIN_CHECK_BUILD_DIR:-$build-check}"
action="${1:-run}"

# Building and running: the compiler, CMake, Qt (with its Wayland plugin, so
# that Zofrin runs natively on a Wayland desktop, and its SVG writer for the
# scalable icons), the X11 client library and the libraries extraction reads
# file formats with (GMime for mail, libarchive, libxml2 for office documents,
# poppler for PDF).
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-wayland qt6-svg-dev libgl-dev libxcb1-dev libglib2.0-dev
  libgmime-3.0-dev libarchive-dev libxml2-dev libpoppler-private-dev
)
# Making the Debian package adds the tools that find its dependencies.
package_packages=(dpkg-dev file)
# The tests: GoogleTest and Google Benchmark, clang for the sanitized build
# and the fuzzers, virtual X and Wayland displays with tools to drive them,
# and the desktop and Debian tools the package test checks against (GLib's
# view of the desktop entries, an SVG renderer, lintian).
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libacl1-dev
  xvfb xauth xdotool xclip x11-apps x11-utils imagemagick
  sway wtype grim wl-clipboard
  clang libclang-rt-14-dev llvm clang-format git
  man-db xdg-utils libfile-mimeinfo-perl desktop-file-utils shared-mime-info
  libglib2.0-bin appstream dbus at-spi2-core python3-pyatspi orca yelp
  python3-gi libgdk-pixbuf2.0-bin librsvg2-common lintian
)

install_missing() {
  local missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# The programs only (no tests, no benchmarks), or with "all" everything.
build_all() {
  local everything=OFF
  [ "${1:-}" = all ] && everything=ON
  (cd "$here" && cmake --preset default -B "$build" \
    -DBUILD_TESTING="$everything" -DZOFRIN_BUILD_BENCHMARKS="$everything" \
    -DZOFRIN_WERROR="$everything" >/dev/null)
  cmake --build "$build" --parallel "$(nproc)"
}

# Everything again, built by clang with AddressSanitizer and UBSan, and the
# libFuzzer programs. Its tests run first, the fuzzing runs last; each ends
# with ctest's summary.
check_all() {
  echo "== Sanitized build and tests in $check_build"
  (cd "$here" && cmake --preset sanitize -B "$check_build" >/dev/null) || return 1
  cmake --build "$check_build" --parallel "$(nproc)" || return 1
  export UBSAN_OPTIONS=print_stacktrace=1
  # A small quarantine: freed blocks held back by AddressSanitizer stay
  # resident, and the peak-memory checks should measure the program.
  export ASAN_OPTIONS=quarantine_size_mb=8
  export LSAN_OPTIONS="suppressions=$here/tests/reliability/lsan.supp:print_suppressions=0"
  local status=0
  # The end-to-end scripts run in the normal build only: they time keystrokes
  # against a real X server, and the slower sanitized program misses them.
  ctest --test-dir "$check_build" --output-on-failure --parallel "$(nproc)" -LE 'fuzz|e2e' ||
    status=1
  echo "== Fuzzing"
  ctest --test-dir "$check_build" --output-on-failure --parallel 3 -L fuzz || status=1
  return "$status"
}

# The sources follow .clang-format; one it would change fails the tests.
check_format() {
  echo "== Source format"
  local files=()
  mapfile -t files < <(cd "$here" && git ls-files '*.cpp' '*.h') || return 1
  [ ${#files[@]} -gt 0 ] || { echo "no sources found to check" >&2; return 1; }
  (cd "$here" && clang-format --dry-run --Werror "${files[@]}")
}

case "$action" in
  run)
    install_missing "${run_packages[@]}"
    build_all
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "Zofrin is built, but there is no display to show it on (DISPLAY is not set)."
      echo "Start it under a virtual X server with:"
      echo "  xvfb-run -a $build/app/zofrin"
      exit 0
    fi
    exec "$build/app/zofrin"
    ;;
  test)
    install_missing "${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
    status=0
    check_format || status=1
    build_all all
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" || status=1
    check_all || status=1
    exit "$status"
    ;;
  package)
    install_missing "${run_packages[@]}" "${package_packages[@]}"
    build_all
    cpack --config "$build/CPackConfig.cmake" -B "$build" >/dev/null
    rm -rf "$build/_CPack_Packages"
    ls "$build"/zofrin_*.deb
    echo "Install it with: sudo apt-get install $build/zofrin_*.deb"
    ;;
  *)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
