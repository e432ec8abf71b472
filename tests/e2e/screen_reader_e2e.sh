#!/usr/bin/env bash
# A screen reader's view of the program, through the desktop's real
# accessibility bridge (AT-SPI on a session bus of its own): the main list
# reads as a list whose third item is the third address shown, and Down
# moves the focus a screen reader hears to the next item; a Delete changes
# the count line that the list reads as its description.
#
# Usage: screen_reader_e2e.sh ZOFRIN LIST_HELPER OUTPUT_FOLDER [ZOFRIN_CLI]
# Exit status 77 (skipped) when Xvfb, xdotool, dbus-run-session, the AT-SPI
# bus or python3-pyatspi is missing.
set -euo pipefail

if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: python3-pyatspi is not installed"
  exit 77
fi

zofrin=$1
helper=$2
output=$3

e2e_bus=accessibility
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
rm -f "$output"/e2e-screen-reader.png

lists="$work/lists"
mkdir -p "$lists"
"$helper" make "$lists/four.lse" dora@example.com Ann@example.com carl@example.net bob@example.org

start_zofrin "$lists/four.lse"
main=$(find_window '^four\.lse - Zofrin$') || true
[ -n "$main" ] || fail "the main window did not appear"

# A click on the first row gives the list the focus and puts the caret there.
focus "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 40 $((HEIGHT / 4)) click 1
xdotool key Home
sleep 0.5

/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/screen_reader_e2e.py" \
  Ann@example.com carl@example.net bob@example.org || fail "the screen reader's view is wrong"
shot "$main" e2e-screen-reader.png
echo "PASS"
