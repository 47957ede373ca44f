#!/usr/bin/env bash
# The manual pages and the programs' --version and --help: every page
# renders without a warning; dnv.1 describes every command of `dnv --help`
# with each of its options, every global option and every kind of --as;
# each built program prints its name and the project's version and exits 0
# for --version, prints its usage for --help, both without a display and
# without touching the data folder.
#
# Usage: manual_test.sh BIN_DIR MAN_DIR VERSION
set -uo pipefail

bin=${1:?usage: manual_test.sh BIN_DIR MAN_DIR VERSION}
man_dir=${2:?usage: manual_test.sh BIN_DIR MAN_DIR VERSION}
version=${3:?usage: manual_test.sh BIN_DIR MAN_DIR VERSION}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

command -v man >/dev/null || { echo "man is missing (scripts/setup installs man-db)" >&2; exit 1; }

# A page as plain text, on lines wide enough that no entry is broken.
render() {
  LC_ALL=C.UTF-8 MANWIDTH=250 timeout 30 man -E UTF-8 -l "$1" 2>/dev/null | col -bx
}

# --- every page renders without warnings -------------------------------------
for page in dosanova dosanova-remind dnv; do
  file=$man_dir/$page.1
  [ -f "$file" ] || { fail "$file is missing"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 30 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
  text=$(render "$file")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$page.1 has no section $section"
  done
  for variable in DOSANOVA_DATA_DIR DOSANOVA_NOW DOSANOVA_CONFIG DOSANOVA_REMINDER; do
    grep -qw -- "$variable" <<<"$text" || fail "$page.1 does not name $variable"
  done
  for data_file in DNVMst.pdb DNV-Log.pdb Dosanova.ini Ed911.pdb Access.pdb; do
    grep -qF -- "$data_file" <<<"$text" || fail "$page.1 does not name $data_file"
  done
done

# --- dnv.1 against `dnv --help` -----------------------------------------------
usage=$(timeout 20 "$bin/dnv" --help)
dnv_page=$(render "$man_dir/dnv.1")
commands=0
while IFS= read -r line; do
  # A command's line: two spaces, its name, then its arguments.
  [[ $line =~ ^\ \ ([a-z][a-z-]*)(\ .*)?$ ]] || continue
  command=${BASH_REMATCH[1]}
  synopsis=${BASH_REMATCH[2]}
  commands=$((commands + 1))
  entry=$(grep -E -- "^ {7}$command( |$)" <<<"$dnv_page" | head -n 1)
  if [ -z "$entry" ]; then
    fail "dnv.1 has no entry for the command $command"
    continue
  fi
  for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$synopsis"); do
    grep -qF -- "$option" <<<"$entry" || fail "dnv.1's entry of $command lacks $option: $entry"
  done
  if [[ $synopsis =~ --as\ ([a-z|]+) ]]; then
    for kind in ${BASH_REMATCH[1]//|/ }; do
      grep -qw -- "$kind" <<<"$dnv_page" || fail "dnv.1 does not name the kind $kind of --as"
    done
  fi
done <<<"$usage"
[ "$commands" -ge 15 ] || fail "only $commands commands read from dnv --help: $usage"
for option in $(head -n 2 <<<"$usage" | grep -oE -- '--[a-z][a-z-]*'); do
  grep -qE -- "^ {7}(-h, )?$option( |$)" <<<"$dnv_page" || fail "dnv.1's OPTIONS do not describe $option"
done

# --- --version and --help of the built programs --------------------------------
# No display, no platform plugin, and a data folder that must stay absent.
for program in dosanova dosanova-remind dnv; do
  data=$tmp/data-$program
  run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$tmp/home" DOSANOVA_DATA_DIR="$data" \
      timeout 20 "$bin/$program" "$@"
  }
  out=$(run --version 2>"$tmp/err"); status=$?
  [ "$status" -eq 0 ] || fail "$program --version exits $status: $(cat "$tmp/err")"
  [ "$out" = "$program $version" ] || fail "$program --version prints '$out', not '$program $version'"
  [ -s "$tmp/err" ] && fail "$program --version writes to standard error: $(cat "$tmp/err")"
  out=$(run --help 2>"$tmp/err"); status=$?
  [ "$status" -eq 0 ] || fail "$program --help exits $status: $(cat "$tmp/err")"
  [[ $out == "usage: $program "* ]] || fail "$program --help does not print its usage: $out"
  grep -qF -- "--version" <<<"$out" || fail "$program --help does not list --version"
  for option in --version --help; do
    run --data-dir "$data" "$option" >/dev/null 2>"$tmp/err"; status=$?
    [ "$status" -eq 0 ] || fail "$program --data-dir DIR $option exits $status: $(cat "$tmp/err")"
  done
  [ -e "$data" ] && fail "$program --version or --help created the data folder"
  [ -e "$tmp/home" ] && fail "$program --version or --help wrote into the home folder"
  run --bogus >/dev/null 2>&1; status=$?
  [ "$status" -eq 2 ] || fail "$program --bogus exits $status, not 2"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "manual pages and --version/--help: all checks passed"
