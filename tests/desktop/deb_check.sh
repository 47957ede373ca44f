#!/usr/bin/env bash
# Checks the Debian package that `make deb` wrote into the build folder: its
# control fields and the library dependencies dpkg-shlibdeps found, the files
# it installs, lintian without errors, the software center's entry that
# appstreamcli accepts, and the installed programs run from a throwaway root
# (dpkg -x), finding their libraries and their modules there.
#
# Usage: deb_check.sh BUILD_DIR
set -uo pipefail

build=${1:?usage: deb_check.sh BUILD_DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

debs=("$build"/dosanova_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one dosanova_*.deb in $build (run make deb), found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "== $deb"

# The control fields: the name, the version of the project, the machine's
# architecture, and the Qt libraries among the dependencies.
field() {
  dpkg-deb -f "$deb" "$1"
}
version=$(sed -n 's/^project(Dosanova VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ "$(field Package)" = dosanova ] || fail "Package is '$(field Package)'"
[ -n "$version" ] && [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's '$version'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(basename "$deb")" = "dosanova_$(field Version)_$(field Architecture).deb" ] || fail "file name $(basename "$deb")"
depends=$(field Depends)
for dep in libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libqt6dbus6 libinih1 libc6 \
  qt6-qpa-plugins fonts-liberation2; do
  [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done
for key in Maintainer Section Priority Homepage Description; do
  [ -n "$(field "$key")" ] || fail "no $key field"
done
dpkg-deb -I "$deb" conffiles 2>/dev/null | grep -qx /etc/xdg/autostart/dosanova-alarm.desktop ||
  fail "the autostart entry is not a conffile"

# The files.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in usr/bin/dosanova usr/bin/dosanova-remind usr/bin/dnv \
  usr/lib/dosanova/sound_qt.so usr/lib/dosanova/notify_dbus_qt.so usr/lib/dosanova/pdf_qt.so \
  usr/share/applications/dosanova.desktop etc/xdg/autostart/dosanova-alarm.desktop \
  usr/share/icons/hicolor/scalable/apps/dosanova.svg usr/share/metainfo/dosanova.metainfo.xml \
  usr/share/doc/dosanova/copyright usr/share/doc/dosanova/changelog.gz; do
  grep -qx "./$path" <<<"$listing" || fail "the package lacks $path"
done
if grep -q '^\./usr/local/' <<<"$listing"; then
  fail "files under /usr/local: $(grep '^\./usr/local/' <<<"$listing" | head -n 3)"
fi

# Debian's own checks: no errors (the warnings are printed).
if ! timeout 300 lintian --fail-on error "$deb"; then
  fail "lintian reports errors"
fi

# The installed tree, in a throwaway root.
root=$tmp/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x" >&2; exit 1; }

# The software center's entry: appstreamcli fails on warnings too, so only
# its errors count here.
metainfo=$root/usr/share/metainfo/dosanova.metainfo.xml
report=$(timeout 60 appstreamcli validate --no-net --no-color "$metainfo" 2>&1)
echo "$report"
if grep -q '^E:' <<<"$report" || ! grep -q '<release version="'"$version"'"' "$metainfo"; then
  fail "appstreamcli validate reports errors, or the release is not $version"
fi
grep -q '<launchable type="desktop-id">dosanova.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch the installed dosanova.desktop"

# The changelog is gzip -9n compressed (no name, no time stamp) and names
# the version.
zcat "$root/usr/share/doc/dosanova/changelog.gz" | head -n 1 | grep -q "^dosanova ($version) " ||
  fail "the changelog's first entry is not $version"

# The entries name the programs where the package puts them.
grep -qx 'Exec=/usr/bin/dosanova' "$root/usr/share/applications/dosanova.desktop" ||
  fail "the menu entry does not start /usr/bin/dosanova"
grep -qx 'Exec=/usr/bin/dnv next-alarm' "$root/etc/xdg/autostart/dosanova-alarm.desktop" ||
  fail "the autostart entry does not run /usr/bin/dnv next-alarm"

# Stripped, and every library the programs and modules need is found.
for bin in "$root"/usr/bin/* "$root"/usr/lib/dosanova/*.so; do
  file -b "$bin" | grep -q ', stripped' || fail "$(basename "$bin") is not stripped"
  if ldd "$bin" | grep -q 'not found'; then
    fail "$(basename "$bin") lacks libraries: $(ldd "$bin" | grep 'not found')"
  fi
done

# The installed tool runs from the throwaway root, and its PDF report loads
# the PDF module from the root's module folder.
data=$tmp/data
mkdir -p "$data"
out=$(timeout 60 "$root/usr/bin/dnv" items --data-dir "$data" 2>&1)
[ "$out" = "(no items)" ] || fail "dnv items from the package printed: $out"
if ! out=$(QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/dnv" report "$data/report.pdf" --data-dir "$data" 2>&1) ||
  [[ $out == *"cannot be loaded"* ]] || ! head -c 5 "$data/report.pdf" | grep -q '%PDF-'; then
  fail "dnv report from the package: $out"
fi
# Without the root's modules the same report fails: they were the ones loaded.
mv "$root/usr/lib/dosanova" "$root/usr/lib/dosanova.away"
if QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/dnv" report "$data/none.pdf" --data-dir "$data" >/dev/null 2>&1; then
  fail "dnv report succeeded without the package's modules"
fi

if [ $failures -ne 0 ]; then
  echo "deb_check: $failures failure(s)" >&2
  exit 1
fi
echo "deb_check: ok"
