#!/usr/bin/env bash
# One Zofrin per session, under a private session bus and a virtual X
# server: a second start with a list file hands it to the running program
# and ends with status 0; a desktop's D-Bus Open request (gdbus) opens a list
# in the running program; without a session bus a second start runs on its
# own window.
#
# Usage: single_instance_e2e.sh ZOFRIN LIST_HELPER OUTPUT_FOLDER [ZOFRIN_CLI]
# Exit status 77 (skipped) when Xvfb, xdotool, dbus-run-session or gdbus is
# missing.
set -euo pipefail

if ! command -v gdbus >/dev/null; then
  echo "SKIP: gdbus is not installed"
  exit 77
fi

zofrin=$1
helper=$2
output=$3

# The whole script runs on a session bus of its own.
e2e_bus=session
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
# The application id comes from the build (ZOFRIN_APP_ID); its object path
# is the id with its dots turned into slashes.
id=$ZOFRIN_APP_ID
path=/${id//./\/}

# Another start of the program with the same environment as start_zofrin's,
# in the foreground; its status goes to $status.
run_zofrin() {
  status=0
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ZOFRIN_NO_REGISTER=1 \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
    timeout 30 "$zofrin" "$@" >>"$work/second.log" 2>&1 || status=$?
}

windows() { xdotool search --onlyvisible --name ' - Zofrin$' 2>/dev/null | wc -l; }

lists="$work/lists"
mkdir -p "$lists"
"$helper" make "$lists/one.lse" ann@example.com
"$helper" make "$lists/two.lse" bob@example.com eve@example.com
"$helper" make "$lists/three.lse" carl@example.net

start_zofrin "$lists/one.lse"
main=$(find_window '^one\.lse - Zofrin$') || true
[ -n "$main" ] || { cat "$work/zofrin.log" >&2; fail "the first program did not start"; }
wait_for "gdbus introspect --session --dest $id --object-path $path 2>/dev/null |
  grep -q 'interface org.freedesktop.Application'" 100 ||
  fail "the program does not answer as $id on the session bus"

# A second start, with a path relative to its own folder, hands it over.
cd "$lists"
run_zofrin two.lse
cd - >/dev/null
[ "$status" = 0 ] || { cat "$work/second.log" >&2; fail "the second start ended with $status"; }
find_window '^two\.lse - Zofrin$' >/dev/null || fail "the running program did not open two.lse"
[ "$(windows)" = 1 ] || fail "$(windows) main windows instead of one"
# Without a file it only brings the window forward.
run_zofrin
[ "$status" = 0 ] || fail "the second start without a file ended with $status"
[ "$(windows)" = 1 ] || fail "a start without a file opened another window"

# The desktop's own request.
gdbus call --session --dest "$id" --object-path "$path" \
  --method org.freedesktop.Application.Open "['file://$lists/three.lse']" '{}' >/dev/null ||
  fail "the Open call failed"
find_window '^three\.lse - Zofrin$' >/dev/null || fail "the Open call did not open three.lse"
screenshot "e2e-single-instance.png"

# /p stays in its own process and leaves the running program alone.
run_zofrin /p "$lists/one.lse"
[ "$status" = 0 ] || fail "/p ended with $status"
find_window '^three\.lse - Zofrin$' >/dev/null || fail "/p reached the running program"

# No session bus: the start runs on its own, in a window of its own.
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ZOFRIN_NO_REGISTER=1 \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  "$zofrin" "$lists/one.lse" >"$work/alone.log" 2>&1 &
alone_pid=$!
alone=$(find_window '^one\.lse - Zofrin$') || true
[ -n "$alone" ] || { kill "$alone_pid"; cat "$work/alone.log" >&2; fail "without a bus the program did not run alone"; }
[ "$(windows)" = 2 ] || { kill "$alone_pid"; fail "without a bus: $(windows) windows"; }
kill "$alone_pid"
wait "$alone_pid" 2>/dev/null || true

# The first program ends as usual, and gives the name up.
focus "$main"
xdotool key --delay 100 alt+f x
wait_exit
[ "$status" = 0 ] || fail "the program ended with status $status"
wait_for "! gdbus introspect --session --dest $id --object-path $path >/dev/null 2>&1" 50 ||
  fail "the name stayed owned"
echo "PASS"
