#!/usr/bin/env bash
# The program as a blind user hears it: Orca itself runs on the accessibility
# bus of a session bus of its own and writes what it speaks to its debug
# log. End in a long list speaks the last address; Find speaks the address
# found and Down goes on from it; in the lists dialog a Load and "-" speak
# the count they changed while the focus stays on the button, and Transfer
# the main list's; the help window's lines are read with the arrow keys, and
# say-all reads on through them. With the guide installed for the desktop's
# help viewer, F1 opens it there, where Orca moves by headings and reads
# them as headings.
#
# Usage: orca_e2e.sh ZOFRIN LIST_HELPER OUTPUT_FOLDER [ZOFRIN_CLI]
# ZOFRIN_HELP_DIR names the folder of the guide made for the help viewer.
# Exit status 77 (skipped) when Xvfb, xdotool, dbus-run-session, the AT-SPI
# bus or Orca is missing; without yelp, the help viewer's part is skipped.
set -euo pipefail

if ! command -v orca >/dev/null; then
  echo "SKIP: orca is not installed"
  exit 77
fi

# Orca runs at its own pace beside the program and may still be busy with
# one step when the next begins; a run that misses a line is tried again,
# up to five times in all, each attempt's failure shown.
if [ -z "${orca_attempt:-}" ]; then
  status=1
  for orca_attempt in 1 2 3 4 5; do
    export orca_attempt
    status=0
    bash "${BASH_SOURCE[0]}" "$@" || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 77 ] && exit "$status"
    echo "attempt $orca_attempt of 5 failed"
  done
  exit "$status"
fi

zofrin=$1
helper=$2
output=$3

e2e_bus=accessibility
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
# The help viewer draws its pages in a process of their own, whose sandbox
# a container may not allow.
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1

# Two thousand addresses: more than a screen reader could count one by one
# in time, so the list must answer its size at once.
lists="$work/lists"
mkdir -p "$lists"
mapfile -t many < <(for ((i = 10000; i < 12000; i++)); do echo "a$i@example.com"; done)
"$helper" make "$lists/long.lse" "${many[@]}" zed@example.com
"$helper" make "$lists/one.lse" ann@example.com bob@example.org carl@example.net
"$helper" make "$lists/two.lse" bob@example.org

log="$work/orca.log"
mkdir -p "$work/orca"
# Orca's own settings, fresh. No speech server is started: Orca logs what
# it would speak all the same.
SPEECHD_ADDRESS="unix_socket:$work/no-speech-server" \
  orca --replace -u "$work/orca" --debug-file="$log" >"$work/orca.out" 2>&1 &
orca_pid=$!
extra_pids+=" $orca_pid"
# Orca writes its log as it exits; meanwhile it gets the time to start.
sleep 6

# Each step notes the time it starts at and what it should make Orca say;
# once Orca has ended, each text must be in a line it spoke after its step
# began and before the next one did.
# Each step first lets Orca catch up: its log stops growing once it has
# handled every event so far (a file dialog closing sends it hundreds).
steps=()
settle() {
  local last=-1 size
  for ((i = 0; i < 60; i++)); do
    size=$(stat -c %s "$log")
    [ "$size" = "$last" ] && return 0
    last=$size
    sleep 1
  done
}
step() {
  settle
  steps+=("$(date +%T.%N)|$1|$2")
}

# Opens a dialog from the main window's menu with the keys in $1 and puts
# its id in $dialog; keys sent while Orca is still busy with what came
# before may be lost, so they are sent again.
open_dialog() {
  for ((try = 0; try < 3; try++)); do
    focus "$main"
    xdotool key --delay 100 $1
    if wait_for "xdotool search --onlyvisible --name '$2' >/dev/null 2>&1" 50; then break; fi
  done
  dialog=$(find_window "$2") || true
  [ -n "$dialog" ] || fail "the dialog \"$2\" did not appear"
  focus "$dialog"
}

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

# Lists > Lists operations...: the focus starts on Transfer; two Tabs reach
# Load... of List 1, three more Load... of List 2, and eleven more "-".
open_dialog "alt+l o" '^Operations with lists\.\.\.$'
# The count comes as the notification ("List 1: Number of addresses: 3"),
# or, when Orca is still busy with the closing file dialog, with the
# dialog it reads as the focus comes back.
step "Number of addresses: 3" "Load... of List 1 did not speak its count"
xdotool key --delay 100 Tab Tab Return
open_file "$lists/one.lse"
focus "$dialog"
# Orca catches up with the closed file dialog's events before the next key.
sleep 2
xdotool key --delay 100 Tab Tab Tab Return
open_file "$lists/two.lse"
focus "$dialog"
sleep 2
step "List 3: Number of addresses: 2" "\"-\" did not speak List 3's count"
xdotool key --delay 100 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
sleep 1
shot "$dialog" e2e-orca-lists.png
# Enter in List 1 (three Tabs on) presses Transfer, the default button: the
# main list's new count is spoken.
xdotool key --delay 100 Tab Tab Tab
sleep 0.5
step "Addresses: Number of addresses: 2003" "Transfer did not speak the main list's count"
xdotool key Return
closed '^Operations with lists'
focus "$main"
sleep 1

# F1: the guide opens and Down reads its lines; say-all (the keypad's
# plus) reads on through its text.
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
step "The main window" "say-all did not read the help on"
xdotool key KP_Add
sleep 2
# Control stops the say-all, which Orca would finish before it ends.
xdotool key ctrl
sleep 0.5

# The desktop's help viewer, once the guide is installed where the desktop
# looks for help (here the program's own data folder). Without a window
# manager the viewer's page does not take the focus by itself: Tab moves it
# to the page's first link, the list of its sections.
if ! command -v yelp >/dev/null; then
  echo "yelp is not installed: the help viewer's part is skipped"
else
  [ -f "${ZOFRIN_HELP_DIR:-}/index.page" ] ||
    fail "ZOFRIN_HELP_DIR names no guide made for the help viewer"
  focus "$help"
  xdotool key Escape
  closed '^Zofrin Help$'
  mkdir -p "$work/data/help/C"
  cp -r "$ZOFRIN_HELP_DIR" "$work/data/help/C/zofrin"
  focus "$main"
  xdotool key F1
  wait_for "xdotool search --onlyvisible --class '^yelp\$' >/dev/null 2>&1" 200 || true
  viewer=$(xdotool search --onlyvisible --class '^yelp$' 2>/dev/null | head -n 1) || true
  [ -n "$viewer" ] || fail "F1 did not open the guide in the help viewer"
  # The viewer runs apart from the program; it ends with the script.
  extra_pids+=" $(xdotool getwindowpid "$viewer" 2>/dev/null || true)"
  sleep 3
  focus "$viewer"
  shot "$viewer" e2e-orca-help-viewer.png
  step "Using Zofrin link" "Tab did not reach the guide's list of sections"
  xdotool key Tab
  sleep 1
  step "Using Zofrin heading level 2" "H did not speak the next heading as a heading"
  xdotool key h
  sleep 1
  step "The main window heading level 3" "H did not go on to the next heading"
  xdotool key h
  sleep 1
  step "heading level 3" "say-all did not read the headings as headings"
  xdotool key KP_Add
  sleep 2
  xdotool key ctrl
  sleep 0.5
fi
step "" ""

kill "$orca_pid"
# Orca, idle, hears the signal only with its next event.
xdotool key shift
wait_for "! kill -0 $orca_pid 2>/dev/null" 100 || kill -9 "$orca_pid" 2>/dev/null || true
wait "$orca_pid" 2>/dev/null || true
grep 'SPEECH OUTPUT:' "$log" >"$work/spoken" || true
for ((i = 0; i + 1 < ${#steps[@]}; i++)); do
  IFS='|' read -r from text why <<<"${steps[i]}"
  until=${steps[i + 1]%%|*}
  # One awk reads the whole log and looks for the text itself: a grep -q
  # that ended at its first match would leave the awk feeding it a broken
  # pipe, which pipefail counts as a failed step.
  if ! text=$text awk -v from="$from" -v until="$until" \
    '$1 >= from && $1 < until && index($0, ENVIRON["text"]) { found = 1 } END { exit !found }' \
    "$work/spoken"; then
    cat "$work/spoken" >&2
    cp "$log" "$output/e2e-orca.log"
    fail "$why (Orca's log: $output/e2e-orca.log)"
  fi
done
echo "PASS"
