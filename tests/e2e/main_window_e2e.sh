#!/usr/bin/env bash
# Drives the built program under its own virtual X server as a person would:
# opens a list of five addresses, selects the second item with the mouse and
# the keyboard, deletes it through the Edit menu, saves the list under a new
# name through the Save As dialog and quits; the saved bytes must be what
# the core makes of the same steps. On the way, What's This on a toolbar
# button must leave the window drawn as before. Then a damaged list file given at
# start-up must show its message and end the program with a failure.
#
# Usage: main_window_e2e.sh ZOFRIN LIST_HELPER OUTPUT_FOLDER [ZOFRIN_CLI]
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

zofrin=$1
helper=$2
output=$3

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
rm -f "$output"/e2e-selected.png "$output"/e2e-main-window.png "$output"/e2e-damaged-file.png \
  "$output"/*e2e-whats-this-*.png

# --- open, select, delete, Save As, quit ----------------------------------
lists="$work/lists"
mkdir -p "$lists"
"$helper" make "$lists/five.lse" ann@example.com hugo@example.com eve@example.com \
  Bob@example.org carl@example.net
cp "$lists/five.lse" "$work/five.orig"

start_zofrin "$lists/five.lse"
main=$(find_window '^five\.lse - Zofrin$') || true
[ -n "$main" ] || fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$main")"
echo "main window $WINDOW at $X,$Y, $WIDTH x $HEIGHT"
[ "$X,$Y" = "75,50" ] || fail "the main window is at $X,$Y, not at 75,50"

# A click in the list (the middle of the window is inside it) gives it the
# focus; Home and Down then select the second item alone.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" $((WIDTH / 3)) $((HEIGHT / 2)) click 1
xdotool key --delay 50 Home Down
screenshot "e2e-selected.png"
# Edit > Delete.
xdotool key --delay 100 alt+e d

# File > Save As..., the full path typed into the file name field, without
# an extension: the dialog adds ".LSE".
xdotool key --delay 100 alt+f a
dialog=$(find_window '^Save As$') || true
[ -n "$dialog" ] || fail "the Save As dialog did not appear"
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a
xdotool type --delay 20 "$lists/saved"
xdotool key Return
find_window '^saved\.LSE - Zofrin$' >/dev/null || fail "the list was not saved as saved.LSE"
screenshot "e2e-main-window.png"

# Without a window manager the focus does not come back by itself when the
# dialog closes.
xdotool windowfocus --sync "$main"

# What's This, then a click on the toolbar's Add button (the fourth, past
# the handle, three buttons and a separator): its text shows in a popup that
# holds the mouse, and a click on the status bar closes it. Afterwards the window must look as
# it did before, the button not drawn as pointed at or pressed.
xdotool mousemove --window "$main" $((WIDTH / 3)) $((HEIGHT / 2))
sleep 0.3
shot "$main" "e2e-whats-this-before.png"
xdotool key shift+F1
sleep 0.3
xdotool mousemove --window "$main" 106 33 click 1
sleep 0.5
shot "$main" "e2e-whats-this-popup.png"
xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT - 6)) click 1
sleep 0.3
xdotool mousemove --window "$main" $((WIDTH / 3)) $((HEIGHT / 2))
sleep 0.3
shot "$main" "e2e-whats-this-after.png"
if command -v compare >/dev/null; then
  differing=$(compare -metric AE "$output/e2e-whats-this-before.png" \
    "$output/e2e-whats-this-after.png" null: 2>&1) || true
  [ "$differing" = 0 ] || fail "after What's This, $differing pixels of the window differ"
fi

# File > Exit: nothing unsaved, so no prompt.
xdotool key --delay 100 alt+f x
wait_exit
[ "$status" = 0 ] || { cat "$work/zofrin.log" >&2; fail "the program ended with status $status"; }

deleted=$("$helper" delete "$work/five.orig" 1 "$work/expected.lse")
echo "deleted: $deleted"
cmp "$lists/saved.LSE" "$work/expected.lse" || fail "saved.LSE is not what the core predicts"
cmp "$lists/five.lse" "$work/five.orig" || fail "five.lse changed"
grep -qx "File1=$lists/saved.LSE" "$work/config/zofrin/zofrin.ini" ||
  fail "saved.LSE is not the first recent file"

# --- a damaged list file at start-up ---------------------------------------
printf '\001\000' >"$lists/damaged.lse"
start_zofrin "$lists/damaged.lse"
box=$(find_window '^Zofrin$') || true
[ -n "$box" ] || fail "no message for the damaged file"
# The window is shown before the list is read, so it may stand behind the
# message; it must not stay once the message is answered.
screenshot "e2e-damaged-file.png"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_exit
[ "$status" != 0 ] || fail "a damaged file at start-up ended the program with status 0"
if xdotool search --onlyvisible --name ' - Zofrin$' >/dev/null; then
  fail "a main window stayed after the damaged file's message"
fi

echo "PASS"
