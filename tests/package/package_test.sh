#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, unpacks it into a
# throw-away root and checks what it installs: the files, the programs running
# from there, the manual pages, the changelog, the desktop entry, the software
# centre's metainfo, the scalable icons, the D-Bus service, the copyright, the
# shell completion and the file type. Then, under a virtual X server, opening
# a list file the desktop's way (xdg-open) must start Zofrin with that list;
# a Zofrin that is not installed must register itself only while it runs and
# only where no installation does, so that the desktop starts the installed
# program even after one was killed; and what older versions registered under
# the name "zofrin" must go.
#
# Usage: package_test.sh BUILD_FOLDER OUTPUT_FOLDER
# Exit status 77 (skipped) when a tool it needs is missing.
set -euo pipefail

build=$1
output=$2

for tool in cpack dpkg-deb man desktop-file-validate update-mime-database \
  update-desktop-database xdg-mime xdg-open mimetype appstreamcli xprop lintian \
  gdk-pixbuf-thumbnailer compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if ! /usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null; then
  echo "SKIP: python3-gi is not installed"
  exit 77
fi

zofrin=$build/app/zofrin
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_common.sh"

# --- the package and its files ---------------------------------------------
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/package/zofrin_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package was made"
echo "package: $(basename "$deb")"
info=$(dpkg-deb --info "$deb")
grep -q 'Depends:.*libqt6widgets6' <<<"$info" || fail "the package does not depend on Qt"
# The libraries extraction reads file formats with.
for lib in libgmime-3.0 libarchive13 libxml2 libpoppler[0-9]; do
  grep -q "Depends:.*$lib" <<<"$info" || fail "the package does not depend on $lib"
done
grep -q 'Recommends:.*qt6-wayland' <<<"$info" || fail "the package does not bring Wayland support"
grep -q 'Recommends:.*yelp' <<<"$info" || fail "the package does not bring the help viewer"

mkdir -p "$output"
# Lintian finds no error and no warning, and of its informations none about
# hardening (fortify, stack protector, relro, bind-now, PIE) or stripping:
# every program is built with Debian's flags and stripped as Debian strips.
# zofrin-cli makes no call whose buffer size the compiler knows, so
# fortifying leaves nothing checked in it for lintian to see.
lintian --fail-on error,warning --display-info "$deb" >"$output/lintian.txt" 2>&1 ||
  { cat "$output/lintian.txt" >&2; fail "lintian finds errors or warnings"; }
tags=$(grep -E 'hardening-|unstripped|unneeded-section' "$output/lintian.txt" |
  grep -v 'hardening-no-fortify-functions \[usr/bin/zofrin-cli\]') || true
[ -z "$tags" ] || fail "lintian: $tags"

id=$ZOFRIN_APP_ID
root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/zofrin usr/bin/zofrin-cli \
  usr/share/applications/$id.desktop usr/share/mime/packages/zofrin.xml \
  usr/share/metainfo/$id.metainfo.xml usr/share/dbus-1/services/$id.service \
  usr/share/man/man1/zofrin.1.gz usr/share/man/man1/zofrin-cli.1.gz \
  usr/share/doc/zofrin/README.md usr/share/doc/zofrin/copyright \
  usr/share/help/C/zofrin/index.page usr/share/help/C/zofrin/figures/main-window.png \
  usr/share/bash-completion/completions/zofrin-cli \
  usr/share/icons/hicolor/48x48/apps/$id.png \
  usr/share/icons/hicolor/48x48/mimetypes/application-x-zofrin-list.png \
  usr/share/icons/hicolor/scalable/apps/$id.svg \
  usr/share/icons/hicolor/scalable/mimetypes/application-x-zofrin-list.svg \
  usr/share/doc/zofrin/changelog.gz; do
  [ -s "$root/$file" ] || fail "the package lacks /$file"
done

# The newest changelog entry is this version, by the package's maintainer.
changelog=$(zcat "$root/usr/share/doc/zofrin/changelog.gz")
[ "$(head -n 1 <<<"$changelog" | cut -d ' ' -f 2)" = "($ZOFRIN_VERSION)" ] ||
  fail "the changelog begins with another version: $(head -n 1 <<<"$changelog")"
grep -q "^ -- $(dpkg-deb -f "$deb" Maintainer)  " <<<"$changelog" ||
  fail "the changelog's entry is not by the maintainer $(dpkg-deb -f "$deb" Maintainer)"
# One home page everywhere.
homepage=$(dpkg-deb -f "$deb" Homepage)
grep -q "<url type=\"homepage\">$homepage</url>" "$root/usr/share/metainfo/$id.metainfo.xml" &&
  grep -qx "Source: $homepage" "$root/usr/share/doc/zofrin/copyright" ||
  fail "the metainfo or the copyright names another home page than $homepage"

# The scalable icons are drawn as outlines (they need no font) and look like
# the drawn ones when the desktop renders them.
for icon in apps/$id mimetypes/application-x-zofrin-list; do
  svg=$root/usr/share/icons/hicolor/scalable/$icon.svg
  ! grep -q '<text' "$svg" || fail "$icon.svg holds text instead of outlines"
  gdk-pixbuf-thumbnailer -s 64 "$svg" "$work/rendered.png" || fail "$icon.svg does not render"
  difference=$(compare -metric RMSE "$work/rendered.png" \
    "$root/usr/share/icons/hicolor/64x64/$icon.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/') || true
  awk -v d="$difference" 'BEGIN { exit !(d < 0.1) }' ||
    fail "$icon.svg differs from the 64-pixel icon by $difference"
done

help=$("$root/usr/bin/zofrin-cli" --help) || fail "zofrin-cli --help failed"
grep -q '^Usage: zofrin-cli' <<<"$help" || fail "zofrin-cli --help says no usage"
"$root/usr/bin/zofrin-cli" add "$work/some.lse" ann@example.com eve@example.com >/dev/null
[ "$("$root/usr/bin/zofrin-cli" list --count "$work/some.lse")" = 2 ] || fail "zofrin-cli list"
for program in zofrin zofrin-cli; do
  [ "$(env -u DISPLAY "$root/usr/bin/$program" --version)" = "Zofrin $ZOFRIN_VERSION" ] ||
    fail "$program --version"
done
env -u DISPLAY "$root/usr/bin/zofrin" --help | grep -q '^Usage: zofrin' || fail "zofrin --help"

# The manual pages render without a warning.
for page in zofrin zofrin-cli; do
  file=$root/usr/share/man/man1/$page.1.gz
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
  MANWIDTH=80 man -l "$file" 2>/dev/null | col -b >"$output/man-$page.txt"
  grep -q "^NAME" "$output/man-$page.txt" || fail "man $page shows no NAME section"
done
grep -q 'EXIT STATUS' "$output/man-zofrin-cli.txt" || fail "zofrin-cli(1) has no exit status"
grep -q 'ZOFRIN_NO_REGISTER' "$output/man-zofrin.txt" || fail "zofrin(1) lacks the environment"

# The user's README is the guide and the desktop behaviour, with no build steps.
readme=$root/usr/share/doc/zofrin/README.md
grep -q '^## Using Zofrin' "$readme" && grep -q '^## On the desktop' "$readme" ||
  fail "the installed README lacks the guide or the desktop part"
! grep -q 'build\.sh\|cmake' "$readme" || fail "the installed README speaks of building"
grep -q "$ZOFRIN_VERSION" "$readme" || fail "the installed README names no version"

desktop-file-validate "$root/usr/share/applications/$id.desktop" ||
  fail "the desktop entry is not valid"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo is not valid"
[ "$(grep -c '<screenshot' "$root/usr/share/metainfo/$id.metainfo.xml")" -ge 2 ] ||
  fail "the metainfo shows no screenshots"
grep -qx 'DBusActivatable=true' "$root/usr/share/applications/$id.desktop" ||
  fail "the desktop entry is not D-Bus activatable"
grep -qx "Name=$id" "$root/usr/share/dbus-1/services/$id.service" &&
  grep -qx "Exec=/usr/bin/zofrin" "$root/usr/share/dbus-1/services/$id.service" ||
  fail "the D-Bus service file: $(cat "$root/usr/share/dbus-1/services/$id.service")"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/zofrin/copyright" &&
  grep -q '^License: GPL-3.0-or-later' "$root/usr/share/doc/zofrin/copyright" ||
  fail "the copyright file is not machine-readable or names no license"
bash -c "source '$root/usr/share/bash-completion/completions/zofrin-cli' &&
  complete -p zofrin-cli" >/dev/null || fail "the bash completion does not load"

# --- the desktop sees the installed file type and program ------------------
update-mime-database "$root/usr/share/mime"
update-desktop-database "$root/usr/share/applications"
export XDG_DATA_DIRS="$root/usr/share:/usr/share"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
export PATH="$root/usr/bin:$PATH"
printf 'x' >"$work/Upper.LSE"
[ "$(xdg-mime query filetype "$work/some.lse")" = application/x-zofrin-list ] ||
  fail "xdg-mime does not know *.lse"
[ "$(xdg-mime query filetype "$work/Upper.LSE")" = application/x-zofrin-list ] ||
  fail "xdg-mime does not know *.LSE"
[ "$(xdg-mime query default application/x-zofrin-list)" = "$id.desktop" ] ||
  fail "$id.desktop does not open list files"
description=$(/usr/bin/python3 -c 'import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
print(Gio.content_type_get_description("application/x-zofrin-list"))')
[ "$description" = "Address list" ] || fail "list files are described as \"$description\""

# Opening a list file starts Zofrin with it. The installed entry names this
# same program, so Zofrin writes no registration of its own.
env -u ZOFRIN_NO_REGISTER -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
  xdg-open "$work/some.lse" >"$work/xdg-open.log" 2>&1 &
app_pid=$!
window=$(find_window '^some\.lse - Zofrin$') || true
[ -n "$window" ] || { cat "$work/xdg-open.log" >&2; fail "xdg-open did not start Zofrin with the list"; }
screenshot "package-xdg-open.png"
# Docks tie the window to the entry through its X11 class.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')
[ -n "$class" ] && grep -qx "StartupWMClass=$class" "$root/usr/share/applications/$id.desktop" ||
  fail "the window's class \"$class\" is not the entry's StartupWMClass"
[ ! -e "$XDG_DATA_HOME/applications/$id.desktop" ] ||
  fail "Zofrin registered itself although the installed entry is current"
kill "$app_pid" 2>/dev/null || true
pkill -f "$root/usr/bin/zofrin" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=

# --- a program that is not installed: registered only while it runs --------
# What the desktop's menu and file manager start for the application id: the
# entry GLib finds, as GNOME's do.
desktop_entry_found() {
  /usr/bin/python3 -c 'import sys, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
app = Gio.DesktopAppInfo.new(sys.argv[1])
print(app.get_filename() if app else "")' "$id.desktop"
}
start_build() {
  env -u ZOFRIN_NO_REGISTER -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$work/runtime" "$zofrin" "$work/some.lse" >"$work/build-run.log" 2>&1 &
  app_pid=$!
  window=$(find_window '^some\.lse - Zofrin$') ||
    { cat "$work/build-run.log" >&2; fail "the build's Zofrin did not start"; }
}
entry=$XDG_DATA_HOME/applications/$id.desktop
user_files=("$entry" "$XDG_DATA_HOME/mime/packages/zofrin.xml"
  "$XDG_DATA_HOME/icons/hicolor/48x48/apps/$id.png"
  "$XDG_DATA_HOME/icons/hicolor/48x48/mimetypes/application-x-zofrin-list.png")

# Without an installation the build's program registers itself while it runs,
# pointing at its own path, and removes what an older version wrote under the
# old name; quitting removes its registration again.
export XDG_DATA_DIRS=$work/no-installation
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/icons/hicolor/48x48/apps"
printf '[Desktop Entry]\nName=Zofrin\nExec=zofrin %%f\nMimeType=application/x-zofrin-list;\n' \
  >"$XDG_DATA_HOME/applications/zofrin.desktop"
cp "$root/usr/share/icons/hicolor/48x48/apps/$id.png" "$XDG_DATA_HOME/icons/hicolor/48x48/apps/zofrin.png"
start_build
for file in "${user_files[@]}"; do [ -s "$file" ] || fail "Zofrin did not register $file"; done
grep -qx "Exec=$zofrin %f" "$entry" || fail "the user's entry names another program: $(grep Exec "$entry")"
grep -qx "Icon=$id" "$entry" || fail "the user's entry names another icon"
! grep -q 'DBusActivatable' "$entry" || fail "the user's entry asks for D-Bus activation"
desktop-file-validate "$entry" || fail "the user's entry is not valid"
[ "$(desktop_entry_found)" = "$entry" ] || fail "the desktop does not find the user's entry"
[ ! -e "$XDG_DATA_HOME/applications/zofrin.desktop" ] || fail "the old entry is still there"
[ ! -e "$XDG_DATA_HOME/icons/hicolor/48x48/apps/zofrin.png" ] || fail "the old icon is still there"
focus "$window"
xdotool key --delay 100 alt+f x
wait_exit
for file in "${user_files[@]}"; do [ ! -e "$file" ] || fail "quitting left $file behind"; done

# A killed program cannot remove its registration. Once the package is
# installed, the next start of either program removes it, and the desktop
# starts the installed program from then on. The installed program knows
# too what versions wrote before their entries carried a mark.
export XDG_DATA_DIRS="$root/usr/share:$work/no-installation"
for program in "$zofrin" "$root/usr/bin/zofrin"; do
  XDG_DATA_DIRS=$work/no-installation start_build
  kill -KILL "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  [ "$(desktop_entry_found)" = "$entry" ] || fail "the killed program left no registration"
  [ "$program" = "$zofrin" ] || sed -i '/^X-Zofrin-Registered=/d' "$entry"
  env -u ZOFRIN_NO_REGISTER QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    "$program" >"$work/offscreen.log" 2>&1 &
  app_pid=$!
  wait_for '[ ! -e "$entry" ]' 100 || fail "$program kept the stale registration"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  for file in "${user_files[@]}"; do [ ! -e "$file" ] || fail "$program kept $file"; done
done
[ "$(desktop_entry_found)" = "$root/usr/share/applications/$id.desktop" ] ||
  fail "the desktop finds $(desktop_entry_found) instead of the installed entry"
# Started the way the menu starts it (no session bus here, so by its Exec
# line), the program that runs is the installed one.
launch_entry() {
  env -u ZOFRIN_NO_REGISTER -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" /usr/bin/python3 -c 'import sys, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
Gio.DesktopAppInfo.new(sys.argv[1]).launch([], None)' "$id.desktop" >"$work/menu.log" 2>&1 ||
    { cat "$work/menu.log" >&2; fail "the desktop could not start the installed entry"; }
}
launch_entry
# Once the started program could not reach the X server (the cause is not
# known): what it said is shown, and the start is tried once more.
if ! window=$(find_window ' - Zofrin$'); then
  echo "the menu's entry showed no window at first; the program said:" >&2
  cat "$work/menu.log" >&2
  xdotool getmouselocation >/dev/null 2>&1 ||
    fail "the X server on $DISPLAY no longer answers"
  launch_entry
  window=$(find_window ' - Zofrin$') || { cat "$work/menu.log" >&2; fail "the menu's entry started no Zofrin"; }
fi
app_pid=$(xdotool getwindowpid "$window")
[ "$(readlink "/proc/$app_pid/exe")" = "$root/usr/bin/zofrin" ] ||
  fail "the menu's entry started $(readlink "/proc/$app_pid/exe")"
[ ! -e "$entry" ] || fail "the installed program registered itself"
kill "$app_pid"
app_pid=

# An entry in the user's folder that Zofrin did not write stays as it is.
sed 's/^Name=Zofrin$/Name=My Zofrin/' "$root/usr/share/applications/$id.desktop" >"$entry"
cp "$entry" "$work/own.desktop"
start_build
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
cmp -s "$entry" "$work/own.desktop" || fail "Zofrin changed the user's own entry"

echo "PASS"
