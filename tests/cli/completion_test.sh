#!/usr/bin/env bash
# zofrin-cli's bash completion, sourced into a plain bash (without the
# bash-completion package's helpers) and asked for completions as bash would
# ask: each case gives the words typed, the last one being completed, and the
# completions expected, sorted.
#
# Usage: completion_test.sh COMPLETION_SCRIPT
set -uo pipefail

source "$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/zofrin-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir lists
touch a.lse B.LSE notes.txt lists/c.lse

failures=0
expect() {
  local expected=$1
  shift
  COMP_WORDS=(zofrin-cli "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  _zofrin_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: zofrin-cli $*| gave [$got], expected [$expected]"
    failures=$((failures + 1))
  fi
}

expect "--help --version add difference export extract help intersection list remove split union validate" ""
expect "difference" di
expect "export extract" ex
expect "--count" list --c
expect "--commas --group --group-size --help" export --
expect "B.LSE a.lse lists" list ""
expect "lists/c.lse" list lists/
# Two lists, then only -o's value is a list; addresses are not completed.
expect "B.LSE a.lse lists" union a.lse ""
expect "" union a.lse B.LSE ""
expect "B.LSE a.lse lists" union a.lse B.LSE -o ""
expect "B.LSE a.lse lists" split a.lse ann@example.com -o above.lse ""
expect "" add a.lse ""
expect "--force --help --modern" add --
expect "--modern" extract --m
expect "" export --group-size ""
expect "a.lse" export --group 3 a
expect "B.LSE a.lse lists" extract --into ""
expect "B.LSE a.lse lists notes.txt" extract --unique ""
expect "" validate ""
expect "split" help sp
# After "--" a word beginning with "-" is an operand, not an option.
expect "" list -- --c

[ "$failures" = 0 ] || exit 1
echo "PASS"
