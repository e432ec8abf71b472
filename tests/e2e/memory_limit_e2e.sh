#!/usr/bin/env bash
# A running program that memory runs short for: a list of 1,000,000
# addresses is open, the program's address space is limited to a little more
# than it uses, and the user selects everything and copies it with commas.
# The copy cannot be made; the program shows "Out of memory." in its error
# box and runs on, and once memory is there again Save writes the whole
# list.
#
# Usage: memory_limit_e2e.sh ZOFRIN LIST_HELPER OUTPUT_FOLDER ZOFRIN_CLI
# Exit status 77 (skipped) when Xvfb, xdotool or prlimit is missing.
set -euo pipefail

zofrin=$1
output=$3
cli=$4

if ! command -v prlimit >/dev/null; then
  echo "SKIP: prlimit is not installed"
  exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
rm -f "$output/e2e-out-of-memory.png" "$output/full-e2e-out-of-memory.png"

list="$work/big.lse"
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "user%07d@example.com\n", i }' >"$work/mail.txt"
"$cli" extract --into "$list" "$work/mail.txt" || fail "zofrin-cli could not make the list"
"$cli" list --sorted "$list" >"$work/before.txt"

# The copy is made on a worker thread, whose malloc arena holds address
# space reserved long before; with one arena and every large block mapped on
# its own, what the copy needs must come from the limited room.
export GLIBC_TUNABLES=glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=131072
start_zofrin "$list"
unset GLIBC_TUNABLES
main=$(find_window 'big.lse - Zofrin') || fail "the main window did not appear"
focus "$main"

# Room for a few more megabytes: the 26 MB of the list's text for the
# Clipboard do not fit.
vsz_kib=$(ps -o vsz= -p "$app_pid" | tr -d ' ')
prlimit --pid "$app_pid" --as=$(((vsz_kib + 12 * 1024) * 1024)):
echo "address space limited to $((vsz_kib / 1024 + 12)) MiB"

xdotool key --delay 150 alt+s s          # Select > Select all
xdotool key --delay 150 alt+i o          # Insert > Copy selected addresses(with commas)
box=$(find_window '^Zofrin$') || fail "no error box after the copy"
shot "$box" e2e-out-of-memory.png
focus "$box"
xdotool key Return
closed '^Zofrin$'
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
prlimit --pid "$app_pid" --as=unlimited:

focus "$main"
inode=$(stat -c %i "$list")
xdotool key ctrl+s
wait_for '[ "$(stat -c %i "$list")" != "$inode" ]' 100 || fail "the list was not saved"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while saving"
if xdotool search --onlyvisible --name '^Zofrin$' >/dev/null 2>&1; then
  fail "saving failed"
fi
"$cli" list --sorted "$list" >"$work/after.txt"
cmp "$work/before.txt" "$work/after.txt" || fail "the saved list is not the whole list"
echo "PASS: the copy failed with a message, the program ran on and saved all $(wc -l <"$work/after.txt") addresses"
