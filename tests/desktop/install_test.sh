#!/usr/bin/env bash
# Installs the build into temporary prefixes, as a person or a packager
# would, and checks what a Linux desktop gets: the three programs and the
# modules they find, a menu entry and an autostart entry that
# desktop-file-validate accepts and that name the installed programs, the
# icon, and an installed program that keeps its data in the per-user data
# folder.
#
# Usage: install_test.sh BUILD_DIR [CMAKE]
set -uo pipefail

build=${1:?usage: install_test.sh BUILD_DIR [CMAKE]}
cmake=${2:-cmake}
unset DESTDIR
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The value of KEY in a desktop entry file.
entry_value() {
  sed -n "s/^$2=//p" "$1" | head -n 1
}

# The program of an Exec line: its first word, unquoted.
exec_program() {
  local line=$1
  if [[ $line == \"* ]]; then
    line=${line#\"}
    printf '%s\n' "${line%%\"*}"
  else
    printf '%s\n' "${line%% *}"
  fi
}

validate() {
  local out
  if ! out=$(desktop-file-validate "$1" 2>&1); then
    fail "desktop-file-validate refuses $1: $out"
  elif [[ -n $out ]]; then
    fail "desktop-file-validate warns about $1: $out"
  fi
}

command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing (scripts/setup installs it)" >&2; exit 1; }

# 1. A user install into a prefix of one's own.
prefix=$tmp/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install into $prefix" >&2
  exit 1
fi

for program in dosanova dosanova-remind dnv; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed as a program"
done
[[ -e $prefix/bin/Dosanova.portable ]] && fail "the build's data-folder marker was installed"

# The modules the programs load on first use: in a folder of their own
# beside bin/, where a program in the installed bin folder finds them (the
# platform tests' check of that, run from there).
for module in sound_qt notify_dbus_qt pdf_qt; do
  found=$(find "$prefix" -name "$module.so" -path "*/dosanova/*" -not -path "$prefix/bin/*")
  [[ -n $found && $(wc -l <<<"$found") -eq 1 ]] || fail "the module $module.so is not installed once beside bin/: '$found'"
done
if [[ -x $build/bin/platform_qt_tests ]]; then
  cp "$build/bin/platform_qt_tests" "$prefix/bin/" || fail "cannot copy the platform tests into $prefix/bin"
  if ! out=$(env -u DNV_TEST_WITHOUT_MODULES "$prefix/bin/platform_qt_tests" \
      --gtest_filter=Modules.TheProgramsFindThemBesideTheirFolder 2>&1); then
    fail "a program in the installed bin folder does not find the installed modules: $out"
  elif [[ $out != *"[  PASSED  ] 1 test"* ]]; then
    fail "the check of the installed modules did not run: $out"
  fi
  rm -f "$prefix/bin/platform_qt_tests"
fi

app=$prefix/share/applications/dosanova.desktop
autostart=$prefix/etc/xdg/autostart/dosanova-alarm.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/dosanova.svg
metainfo=$prefix/share/metainfo/dosanova.metainfo.xml
docs=$prefix/share/doc/dosanova
for f in "$app" "$autostart" "$icon" "$metainfo" "$docs/copyright" "$docs/changelog.gz"; do
  [[ -f $f ]] || fail "${f#"$prefix"/} is not installed"
done

if [[ -f $app && -f $autostart ]]; then
  validate "$app"
  validate "$autostart"

  [[ $(exec_program "$(entry_value "$app" Exec)") == "$prefix/bin/dosanova" ]] ||
    fail "the menu entry starts '$(entry_value "$app" Exec)', not the installed dosanova"
  [[ $(entry_value "$app" Icon) == dosanova ]] || fail "the menu entry's icon is not the installed one"
  [[ $(entry_value "$autostart" Icon) == dosanova ]] || fail "the autostart entry's icon is not the installed one"
  [[ $(entry_value "$autostart" NoDisplay) == true ]] || fail "the autostart entry shows in the menu"

  rearm_line=$(entry_value "$autostart" Exec)
  rearm_program=$(exec_program "$rearm_line")
  [[ $rearm_program == "$prefix/bin/"* && -x $rearm_program ]] ||
    fail "the autostart entry starts '$rearm_line', not an installed program"
  [[ $rearm_line == "$rearm_program next-alarm" ]] ||
    fail "the autostart entry does not re-run the hand-off: '$rearm_line'"
fi

if ! help=$("$prefix/bin/dnv" --help 2>&1); then
  fail "the installed dnv --help fails: $help"
elif [[ $help != *next-alarm* ]]; then
  fail "the installed dnv --help does not list its commands: $help"
fi

# 2. The installed programs keep their data per user, even in a bin folder
# they can write. The autostart entry's own command runs as at a login.
home=$tmp/home
user_data=$home/.local/share/dosanova
mkdir -p "$home"
login() {
  env -u DOSANOVA_DATA_DIR -u XDG_DATA_HOME -u DOSANOVA_NOW HOME="$home" DOSANOVA_REMINDER=/bin/true \
    "$rearm_program" next-alarm
}
if [[ -n ${rearm_program:-} && -x ${rearm_program:-} ]]; then
  if out=$(login 2>&1); then
    fail "the hand-off ran without a data folder: $out"
  elif [[ $out != *"no data folder $user_data"* ]]; then
    fail "the installed dnv does not look for its data in $user_data: $out"
  fi
  [[ -e $user_data ]] && fail "the hand-off at login made a data folder"

  mkdir -p "$user_data"
  out=$(login 2>&1) || fail "the hand-off at login fails with a data folder: $out"
  [[ -f $user_data/Access.pdb ]] || fail "the hand-off did not write $user_data/Access.pdb"
  [[ -e $prefix/bin/Access.pdb ]] && fail "the installed program wrote its hand-off beside the executable"

  # The marker beside the executable keeps the data there (a portable copy).
  rm -f "$user_data/Access.pdb"
  cp "$build/bin/Dosanova.portable" "$prefix/bin/" || fail "the build has no data-folder marker"
  out=$(login 2>&1) || fail "the hand-off fails in a portable copy: $out"
  [[ -f $prefix/bin/Access.pdb ]] || fail "a portable copy does not keep its data beside the executable"
  [[ -e $user_data/Access.pdb ]] && fail "a portable copy wrote into the per-user data folder"
fi

# 3. A prefix with a space: the Exec lines are quoted so the desktop still
# finds the programs.
spaced="$tmp/my programs"
if "$cmake" --install "$build" --prefix "$spaced" >"$tmp/install-spaced.log" 2>&1; then
  for f in "$spaced/share/applications/dosanova.desktop" "$spaced/etc/xdg/autostart/dosanova-alarm.desktop"; do
    [[ -f $f ]] || { fail "${f#"$spaced"/} is not installed"; continue; }
    validate "$f"
    program=$(exec_program "$(entry_value "$f" Exec)")
    [[ $program == "$spaced/bin/"* && -x $program ]] || fail "'$(entry_value "$f" Exec)' does not name an installed program"
  done
else
  cat "$tmp/install-spaced.log" >&2
  fail "cmake --install into a prefix with a space"
fi

# 4. A package: DESTDIR staging of the prefix /usr puts the autostart entry
# in /etc/xdg/autostart, naming the program where the package puts it.
stage=$tmp/stage
if DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >"$tmp/install-stage.log" 2>&1; then
  [[ -x $stage/usr/bin/dnv ]] || fail "a staged package has no usr/bin/dnv"
  staged=$stage/etc/xdg/autostart/dosanova-alarm.desktop
  if [[ -f $staged ]]; then
    [[ $(entry_value "$staged" Exec) == "/usr/bin/dnv next-alarm" ]] ||
      fail "the packaged autostart entry starts '$(entry_value "$staged" Exec)'"
  else
    fail "a package for /usr does not put its autostart entry in /etc/xdg/autostart"
  fi
else
  cat "$tmp/install-stage.log" >&2
  fail "DESTDIR install for the prefix /usr"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed and checked: $prefix, '$spaced', DESTDIR for /usr"
