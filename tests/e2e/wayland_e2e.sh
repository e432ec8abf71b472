#!/usr/bin/env bash
# The built program on Wayland, under a headless sway of its own (run as an
# unprivileged user when this script runs as root, as sway wants), at scale
# 2: a list is opened in a window that carries the application id and takes
# the focus; F1 (through wtype's virtual keyboard) opens the help window.
# Another program (wl-copy) puts a text on the Clipboard; Extract from
# Clipboard, chosen from the list's context menu (Shift+F10), merges what it
# finds and Ctrl+S saves: the list must hold what the core makes of the same
# text. Then a second start with an activation token hands its list over: the
# running program opens it in its one window and asks the compositor to
# activate that window with the token (seen in the program's Wayland
# protocol log). Screenshots go to the output folder.
#
# Usage: wayland_e2e.sh ZOFRIN LIST_HELPER OUTPUT_FOLDER ZOFRIN_CLI
# Exit status 77 (skipped) when sway, wl-clipboard, wtype, setpriv,
# dbus-run-session or Qt's Wayland plugin is missing.
set -euo pipefail

zofrin=$1
helper=$2
output=$3
cli=$4

for tool in sway swaymsg wl-copy wl-paste wtype setpriv dbus-run-session; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
# The whole script runs on a session bus of its own.
if [ -z "${ZOFRIN_E2E_PRIVATE_BUS:-}" ]; then
  exec env ZOFRIN_E2E_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zofrin-wayland.XXXXXX")
chmod 755 "$work"
sway_pid=
app_pid=
copy_pid=
cleanup() {
  for pid in $copy_pid $app_pid $sway_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/zofrin.log" ] && grep -v '^\[' "$work/zofrin.log" | tail -n 20 >&2
  shot e2e-wayland-failure.png || true
  exit 1
}

wait_for() {
  local condition=$1 tenths=$2
  for ((i = 0; i < tenths; i++)); do
    if eval "$condition"; then return 0; fi
    sleep 0.1
  done
  return 1
}

shot() {
  mkdir -p "$output"
  command -v grim >/dev/null || return 0
  grim "$output/$1" && echo "screenshot: $output/$1"
}

# The title of the focused window, from sway's tree.
focused_title() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("focused"):
        print(node.get("name") or "")
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}

titles() { swaymsg -t get_tree | grep -o '"name": "[^"]* - Zofrin"' || true; }
titles_all() { swaymsg -t get_tree | grep -o '"name": "[^"]*"' || true; }

# --- a headless sway ---------------------------------------------------------
runtime=$work/sway
mkdir -p "$runtime"
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
printf 'output HEADLESS-1 resolution 2048x1536 scale 2\n' >"$work/sway.conf"
chmod 644 "$work/sway.conf"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_user[@]}" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
sway_ready() { ls "$runtime"/wayland-* "$runtime"/sway-ipc.*.sock >/dev/null 2>&1; }
wait_for sway_ready 100 ||
  { cat "$work/sway.log" >&2; fail "sway did not start"; }
export WAYLAND_DISPLAY
WAYLAND_DISPLAY=$(ls "$runtime"/wayland-* | grep -v '\.lock$' | head -n 1)
SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock | head -n 1)
export SWAYSOCK
unset DISPLAY
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
echo "sway on $WAYLAND_DISPLAY"

start_zofrin() {
  env QT_QPA_PLATFORM=wayland ZOFRIN_NO_REGISTER=1 WAYLAND_DEBUG=client \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    "$zofrin" "$@" >"$work/zofrin.log" 2>&1 &
  app_pid=$!
}

lists=$work/lists
mkdir -p "$lists"
"$helper" make "$lists/start.lse" ann@example.com bob@example.org
cp "$lists/start.lse" "$lists/start.lse.orig"
"$helper" make "$lists/two.lse" carl@example.net
start_zofrin "$lists/start.lse"
wait_for '[ "$(focused_title)" = "start.lse - Zofrin" ]' 200 || {
  if grep -q "Wayland plugin is missing" "$work/zofrin.log"; then
    echo "SKIP: no Qt Wayland plugin"
    exit 77
  fi
  fail "Zofrin did not show start.lse with the focus"
}
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("'"$ZOFRIN_APP_ID"'")' "$work/zofrin.log" ||
  fail "the window does not carry the application id $ZOFRIN_APP_ID"
sleep 0.5
shot e2e-wayland-main.png

# The virtual keyboard appears with wtype; the pauses let the program take
# it before the key comes.
wtype -s 400 -k F1 -s 400
wait_for 'titles_all | grep -q "\"Zofrin Help\""' 50 || fail "F1 did not open the help window"
sleep 0.5
shot e2e-wayland-help.png
swaymsg '[title="^Zofrin Help$"] kill' >/dev/null
swaymsg '[title="start.lse - Zofrin"] focus' >/dev/null

# --- Extract from Clipboard after wl-copy, then save --------------------------
printf 'From: dora@example.com\nCc: Ann@example.com, bob@example.org\n' >"$work/clip.txt"
wl-copy --foreground <"$work/clip.txt" >"$work/wl-copy.log" 2>&1 &
copy_pid=$!
wait_for 'wl-paste -n 2>/dev/null | grep -q dora' 50 || fail "wl-copy did not take the Clipboard"
wtype -s 400 -M shift -k F10 -m shift -s 400 -k Up -s 100 -k Return -s 400
sleep 0.5
shot e2e-wayland-extracted.png
wtype -s 400 -M ctrl -k s -m ctrl -s 400
cp "$lists/start.lse.orig" "$work/expected.lse"
"$cli" extract --into "$work/expected.lse" <"$work/clip.txt" >/dev/null
wait_for 'cmp -s "$lists/start.lse" "$work/expected.lse"' 50 || {
  "$cli" list --sorted "$lists/start.lse" >&2 || true
  fail "the saved list is not the start list with the Clipboard's addresses"
}
kill "$copy_pid" 2>/dev/null || true
wait "$copy_pid" 2>/dev/null || true
copy_pid=

# --- the whole list copied, read with wl-paste --------------------------------
# Home and Shift+End select every address; Alt alone (pressed and released as
# a key, which Qt's menu bar listens for) opens the menu bar, and the first
# item of the fourth menu, Insert, copies the selection.
wtype -s 400 -k Home -s 100 -M shift -k End -m shift -s 400
wtype -s 200 -P Alt_L -s 100 -p Alt_L -s 400 -k Right -s 100 -k Right -s 100 -k Right \
  -s 200 -k Return -s 400 -k Return -s 400
"$cli" export "$lists/start.lse" >"$work/expected-copy.txt"
wait_for 'wl-paste -n 2>/dev/null | cmp -s - "$work/expected-copy.txt"' 50 || {
  wl-paste -n 2>/dev/null | od -c | head -n 5 >&2 || true
  fail "wl-paste does not give the copied list"
}
shot e2e-wayland-copied.png

# --- a second start hands over with an activation token -----------------------
second=0
env QT_QPA_PLATFORM=wayland ZOFRIN_NO_REGISTER=1 XDG_ACTIVATION_TOKEN=zofrin-e2e-token-42 \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  timeout 30 "$zofrin" "$lists/two.lse" >"$work/second.log" 2>&1 || second=$?
[ "$second" = 0 ] || { cat "$work/second.log" >&2; fail "the second start ended with $second"; }
wait_for '[ "$(titles)" = "\"name\": \"two.lse - Zofrin\"" ]' 100 ||
  fail "the running program did not open the handed-over list: $(titles)"
activation='xdg_activation_v1@[0-9]*\.activate("zofrin-e2e-token-42", wl_surface@'
wait_for 'grep -q "$activation" "$work/zofrin.log"' 50 ||
  fail "the running program did not ask for activation with the token"
[ "$(titles | wc -l)" = 1 ] || fail "a second window appeared"
sleep 0.5
shot e2e-wayland-handed-over.png
echo "PASS"
