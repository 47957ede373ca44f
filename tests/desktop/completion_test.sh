#!/usr/bin/env bash
# dnv's bash completion, sourced as bash-completion loads it: the commands
# `dnv --help` lists, a command from its start, each command's options as
# the usage gives them, the kinds of --as, file names, and the record
# numbers of a real data folder holding two items (written by
# dnv_test_items), read with the data folder of the line or of
# DOSANOVA_DATA_DIR, and nothing, quietly, for a folder that is not there.
#
# Usage: completion_test.sh BIN_DIR COMPLETION_FILE
set -uo pipefail

bin=${1:?usage: completion_test.sh BIN_DIR COMPLETION_FILE}
script=${2:?usage: completion_test.sh BIN_DIR COMPLETION_FILE}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
export PATH=$bin:$PATH
unset DOSANOVA_DATA_DIR

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$script" || { echo "cannot source $script" >&2; exit 1; }
[ "$(complete -p dnv 2>/dev/null)" = "complete -F _dnv dnv" ] || fail "the script does not register _dnv for dnv"

# The sorted candidates, one a line, for the words given (the last is the
# word being completed; "" for a fresh one). Standard error is kept.
candidates() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _dnv 2>>"$tmp/stderr"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

# expect WHAT EXPECTED_LINES WORDS...
expect() {
  local what=$1 expected=$2
  shift 2
  local got
  got=$(candidates "$@")
  expected=$(sed '/^$/d' <<<"$expected" | sort)
  [ "$got" = "$expected" ] || fail "$what: expected [$(echo $expected)], got [$(echo $got)]"
}

usage=$(timeout 20 dnv --help)
commands=$(sed -nE 's/^  ([a-z][a-z-]*)( .*)?$/\1/p' <<<"$usage")
globals=$(head -n 2 <<<"$usage" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
options_of() {
  sed -nE "s/^  $1( .*)?\$/\1/p" <<<"$usage" | grep -oE -- '--[a-z][a-z-]*'
}
[ "$(wc -l <<<"$commands")" -ge 15 ] || fail "too few commands read from dnv --help: $commands"

# --- commands and options ------------------------------------------------------
expect "dnv <TAB>" "$commands" dnv ""
expect "dnv ex<TAB>" "export" dnv ex
expect "dnv next-<TAB>" "next-alarm
next-due" dnv next-
expect "dnv export --<TAB>" "$(options_of export; echo "$globals")" dnv export --
expect "dnv take --<TAB>" "$(options_of take; echo "$globals")" dnv take --
expect "dnv --data-dir DIR take --n<TAB>" "--no-alarm
--now" dnv --data-dir "$tmp" take --n
expect "dnv --<TAB>" "$globals" dnv --
# Every command's options, as its line of the usage lists them.
while IFS= read -r command; do
  expect "dnv $command --<TAB>" "$(options_of "$command"; echo "$globals")" dnv "$command" --
done <<<"$commands"
kinds=$(grep -oE -- '--as [a-z|]+' <<<"$usage" | head -n 1 | cut -c6- | tr '|' '\n')
expect "dnv dump F --as <TAB>" "$kinds" dnv dump F --as ""
expect "dnv dump F --as=<TAB>" "$kinds" dnv dump F --as = ""
expect "dnv dump F --as pi<TAB>" "picks" dnv dump F --as pi
expect "dnv next-due 1 --at <TAB>" "" dnv next-due 1 --at ""

# --- file names and folders ---------------------------------------------------
mkdir -p "$tmp/folder"
: >"$tmp/file.csv"
expect "dnv export PATH/fi<TAB>" "$tmp/file.csv" dnv export "$tmp/fi"
expect "dnv dump PATH/fo<TAB>" "$tmp/folder" dnv dump "$tmp/fo"
expect "dnv --data-dir PATH/f<TAB>" "$tmp/folder" dnv --data-dir "$tmp/f"
expect "dnv export FILE <TAB> (one FILE)" "" dnv export "$tmp/file.csv" ""

# --- record numbers from the data folder ---------------------------------------
data=$tmp/data
mkdir "$data"
printf '%s\n' \
  '{"name":"Aspirin","kind":"med","times":["08:00"],"start":"2027-01-01","set_at":"2027-01-01 07:00"}' \
  '{"name":"Walk","kind":"todo","start":"2027-01-01"}' >"$tmp/items.jsonl"
timeout 20 "$bin/dnv_test_items" "$data" "$tmp/items.jsonl" || fail "dnv_test_items could not write the items"
records="1
2"
expect "dnv --data-dir DATA take <TAB>" "$records" dnv --data-dir "$data" take ""
expect "dnv take --data-dir DATA <TAB>" "$records" dnv take --data-dir "$data" ""
expect "dnv take --data-dir=DATA <TAB>" "$records" dnv take --data-dir = "$data" ""
expect "dnv delete --data-dir DATA 2<TAB>" "2" dnv delete --data-dir "$data" 2
expect "dnv next-due --data-dir DATA <TAB>" "$records" dnv next-due --data-dir "$data" ""
expect "dnv take --data-dir DATA 1 <TAB> (one RECORD)" "" dnv take --data-dir "$data" 1 ""
expect "dnv take --data-dir DATA --json <TAB>" "$records" dnv take --data-dir "$data" --json ""
export DOSANOVA_DATA_DIR=$data
expect "DOSANOVA_DATA_DIR=DATA dnv take <TAB>" "$records" dnv take ""
unset DOSANOVA_DATA_DIR
: >"$tmp/stderr"
expect "dnv --data-dir MISSING take <TAB>" "" dnv --data-dir "$tmp/missing" take ""
[ -s "$tmp/stderr" ] && fail "completing with a missing data folder wrote: $(cat "$tmp/stderr")"
[ -e "$tmp/missing" ] && fail "completing created the missing data folder"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "dnv completion: all checks passed"
