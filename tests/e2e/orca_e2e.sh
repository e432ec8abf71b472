#!/usr/bin/env bash
# The program as a blind user hears it: Orca itself runs on the accessibility
# bus of a session bus of its own and writes what it speaks to its debug
# log. End in a long list speaks the last address, Find speaks the address
# found and Down goes on from it, and the help window's lines are read with
# the arrow keys.
#
# Usage: orca_e2e.sh ZOFRIN LIST_HELPER OUTPUT_FOLDER [ZOFRIN_CLI]
# Exit status 77 (skipped) when Xvfb, xdotool, dbus-run-session, the AT-SPI
# bus or Orca is missing.
set -euo pipefail

if ! command -v dbus-run-session >/dev/null || ! command -v orca >/dev/null ||
  [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
  echo "SKIP: dbus-run-session, at-spi2-core or orca is not installed"
  exit 77
fi
if [ -z "${ZOFRIN_E2E_PRIVATE_BUS:-}" ]; then
  exec env ZOFRIN_E2E_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi

zofrin=$1
helper=$2
output=$3

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

# Two thousand addresses: more than a screen reader could count one by one
# in time, so the list must answer its size at once.
lists="$work/lists"
mkdir -p "$lists"
mapfile -t many < <(for ((i = 10000; i < 12000; i++)); do echo "a$i@example.com"; done)
"$helper" make "$lists/long.lse" "${many[@]}" zed@example.com

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus_pid=$!
log="$work/orca.log"
mkdir -p "$work/orca"
# Orca's own settings, fresh. No speech server is started: Orca logs what
# it would speak all the same.
SPEECHD_ADDRESS="unix_socket:$work/no-speech-server" \
  orca --replace -u "$work/orca" --debug-file="$log" >"$work/orca.out" 2>&1 &
orca_pid=$!
trap 'kill $orca_pid $bus_pid 2>/dev/null || true; cleanup' EXIT
# Orca writes its log as it exits; meanwhile it gets the time to start.
sleep 6

# Each step notes the time it starts at and what it should make Orca say;
# once Orca has ended, each text must be in a line it spoke after its step
# began and before the next one did.
steps=()
step() { steps+=("$(date +%T.%N)|$1|$2"); }

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_zofrin "$lists/long.lse"
main=$(find_window '^long\.lse - Zofrin$') || true
[ -n "$main" ] || fail "the main window did not appear"
focus "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 40 $((HEIGHT / 4)) click 1
sleep 1

step "'zed@example.com" "End in the long list was not spoken"
xdotool key End
sleep 1

# Select > Find...: the address found is spoken, and Down goes on from it.
step "'a11000@example.com" "Find did not speak the address found"
xdotool key --delay 100 alt+s f
box=$(find_window '^Find Email address$') || true
[ -n "$box" ] || fail "the Find dialog did not appear"
focus "$box"
xdotool key Tab Tab
xdotool type --delay 20 a11000@example.com
xdotool key Return
closed '^Find Email address$'
# The main window takes the focus back (no window manager gives it here),
# and Orca tells the caret's address.
focus "$main"
sleep 2
step "'a11001@example.com" "Down after Find did not go on from the address found"
xdotool key Down
sleep 1

# F1: the guide opens and its text is read.
focus "$main"
step "Zofrin Help" "the help window was not spoken"
xdotool key F1
help=$(find_window '^Zofrin Help$') || true
[ -n "$help" ] || fail "the help window did not appear"
sleep 1
shot "$help" e2e-orca-help.png
# Down twice: past the picture under the title, to the first heading.
step "Using Zofrin" "Down in the help did not read its lines"
xdotool key --delay 300 Down Down
sleep 1
step "" ""

kill "$orca_pid"
wait "$orca_pid" 2>/dev/null || true
grep 'SPEECH OUTPUT:' "$log" >"$work/spoken" || true
for ((i = 0; i + 1 < ${#steps[@]}; i++)); do
  IFS='|' read -r from text why <<<"${steps[i]}"
  until=${steps[i + 1]%%|*}
  if ! awk -v from="$from" -v until="$until" '$1 >= from && $1 < until' "$work/spoken" |
    grep -qF -- "$text"; then
    cat "$work/spoken" >&2
    cp "$log" "$output/e2e-orca.log"
    fail "$why (Orca's log: $output/e2e-orca.log)"
  fi
done
echo "PASS"
