#!/usr/bin/env bash
# What the builds install and package: cmake --install, the Debian package (its dependencies
# found by dpkg-shlibdeps, its programs run from where it unpacks), and the Windows archives.
# usage: packages.sh RELEASE_BUILD WINDOWS_BUILDS SAMPLE_TRACK
source "$(dirname "$0")/x_session.sh"
release=$(realpath "$1")
windows=$(realpath "$2")
sample=$(realpath "$3")
project=$(realpath "$(dirname "$0")/../..")

echo "== cmake --install"
cmake --install "$release" --prefix "$work/prefix" > "$work/install.log" || fail "install: $(cat "$work/install.log")"
for file in bin/trackchart bin/trackchart-export share/man/man1/trackchart.1.gz \
  share/man/man1/trackchart-export.1.gz share/applications/trackchart.desktop; do
  [ -f "$work/prefix/$file" ] || fail "no $file in the install"
done
[ -x "$work/prefix/bin/trackchart-export" ] || fail "trackchart-export is not executable"
# The prefix's MIME database learns of track files, when the tool that builds it is there.
if command -v update-mime-database > /dev/null; then
  grep -q 'application/x-oziexplorer-track' "$work/prefix/share/mime/globs2" 2> /dev/null ||
    fail "the install left the MIME database without track files: $(cat "$work/install.log")"
fi

echo "== the Debian package"
packages=("$release"/trackchart_*.deb)
[ -f "${packages[0]}" ] || fail "no .deb in $release (cpack -G DEB makes it)"
deb=${packages[0]}
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q "fonts-noto-color-emoji | fonts-symbola" <<< "$recommends" ||
  fail "Recommends lacks a face for emoji in names: $recommends"
for library in libc6 libcairo2 libfontconfig1 libx11-6 libstdc++6 fonts-unifont fonts-wqy-zenhei; do
  grep -q "$library" <<< "$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/trackchart usr/bin/trackchart-export usr/share/man/man1/trackchart.1.gz \
  usr/share/man/man1/trackchart-export.1.gz usr/share/doc/trackchart/copyright \
  usr/share/doc/trackchart/changelog.gz usr/share/applications/trackchart.desktop \
  usr/share/mime/packages/trackchart.xml usr/share/icons/hicolor/scalable/apps/trackchart.svg \
  usr/share/doc/trackchart/examples/sample.plt; do
  [ -f "$work/root/$file" ] || fail "the package has no /$file"
done
file "$work/root/usr/bin/trackchart" | grep -q ', stripped' || fail "trackchart is not stripped"
cmp -s "$work/root/usr/share/doc/trackchart/examples/sample.plt" "$sample" ||
  fail "the package's sample walk is not the sample track"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q "zenity" <<< "$recommends" || fail "Recommends lacks a file chooser: $recommends"
desktop-file-validate "$work/root/usr/share/applications/trackchart.desktop" ||
  fail "the desktop entry is not valid"
grep -qx 'Exec=trackchart --no-trace %f' "$work/root/usr/share/applications/trackchart.desktop" ||
  fail "the desktop entry does not open a file quietly"
grep -qx 'StartupWMClass=SineWave' "$work/root/usr/share/applications/trackchart.desktop" ||
  fail "the desktop entry does not name the window's class"
# The package's MIME types as a MIME database takes them: track files by name, TCX also by its
# root element.
if command -v update-mime-database > /dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$work/root/usr/share/mime/packages/trackchart.xml" "$work/mime/packages/"
  XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2> "$work/mime.txt" || fail "the MIME types: $(cat "$work/mime.txt")"
  [ ! -s "$work/mime.txt" ] || fail "the MIME types: $(cat "$work/mime.txt")"
  grep -qx 'application/vnd.garmin.tcx+xml:\*.tcx' "$work/mime/globs" &&
    grep -qx 'application/x-oziexplorer-track:\*.plt' "$work/mime/globs" &&
    grep -qx 'application/vnd.ant.fit:\*.fit' "$work/mime/globs" ||
    fail "the MIME globs: $(cat "$work/mime/globs")"
  grep -q 'TrainingCenterDatabase' "$work/mime/XMLnamespaces" ||
    fail "TCX is not known by its root element: $(cat "$work/mime/XMLnamespaces")"
else
  echo "update-mime-database is not installed: the MIME types are not read"
fi
grep -q '^License: Expat$' "$work/root/usr/share/doc/trackchart/copyright" ||
  fail "the copyright names no Expat licence"
# The distribution's own checks: no errors (lintian exits non-zero on them). The test command
# installs lintian: missing where it could have been installed (as root, with apt), it is a
# failure; a user who cannot install packages is told the check is skipped.
if command -v lintian > /dev/null; then
  lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
  if grep -q '^E: ' "$work/lintian.txt"; then
    fail "lintian: $(grep '^E: ' "$work/lintian.txt")"
  fi
  echo "lintian: $(grep -c '^[EW]: ' "$work/lintian.txt" || true) errors and warnings"
elif [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
  fail "lintian is not installed: apt-get install lintian (scripts/install-deps.sh does)"
else
  echo "lintian is not installed and cannot be installed by this user: its checks are skipped"
fi
"$work/root/usr/bin/trackchart-export" --stats "$sample" > "$work/stats.csv" ||
  fail "the unpacked trackchart-export failed"
[ "$(tr -d '\r' < "$work/stats.csv" | sed -n 2p | cut -d, -f2-3)" = "1376,2010-12-22T09:00:00Z" ] ||
  fail "the unpacked trackchart-export wrote: $(cat "$work/stats.csv")"
echo "$(basename "$deb"): Depends: $depends"

echo "== the Windows archives"
for arch in win32 win64; do
  archives=("$windows/$arch"/trackchart-*-"$arch".zip)
  [ -f "${archives[0]}" ] || fail "no $arch archive (cpack -G ZIP in the $arch build makes it)"
  listing=$(cmake -E tar tf "${archives[0]}")
  for file in trackchart.exe trackchart-export.exe README.txt LICENSE.txt sample.plt; do
    grep -q "/$file$" <<< "$listing" || fail "$(basename "${archives[0]}") lacks $file: $listing"
  done
  ! grep -q "/plt.plt$" <<< "$listing" || fail "$(basename "${archives[0]}") holds a plt.plt"
  mkdir -p "$work/$arch" && (cd "$work/$arch" && cmake -E tar xf "${archives[0]}")
  cmp -s "$(find "$work/$arch" -name sample.plt | head -n 1)" "$sample" ||
    fail "$(basename "${archives[0]}"): sample.plt is not the sample track"
  # The texts open with a double click on a plain Windows: .txt, every line ended by CR LF, and
  # the same words as the project's.
  for text in README:packaging/README-windows.txt LICENSE:LICENSE; do
    unpacked=$(find "$work/$arch" -name "${text%%:*}.txt" | head -n 1)
    [ "$(grep -c $'\r$' "$unpacked")" = "$(wc -l < "$unpacked")" ] && [ "$(wc -l < "$unpacked")" -gt 5 ] ||
      fail "$(basename "${archives[0]}"): ${text%%:*}.txt has lines without CR LF"
    tr -d '\r' < "$unpacked" | cmp -s - "$project/${text#*:}" ||
      fail "$(basename "${archives[0]}"): ${text%%:*}.txt is not ${text#*:}"
  done
  # The README speaks to a Windows user from its first lines, and points to nothing the archive
  # does not hold.
  readme=$(find "$work/$arch" -name README.txt | head -n 1)
  head -n 20 "$readme" | grep -q "Double-click trackchart.exe" ||
    fail "$(basename "${archives[0]}"): README.txt does not start with what a Windows user does"
  ! grep -qE "apt-get|cmake|\]\(|docs/" "$readme" ||
    fail "$(basename "${archives[0]}"): README.txt holds Linux steps or links: $(grep -nE "apt-get|cmake|\]\(|docs/" "$readme")"
  for named in $(grep -oE "[A-Za-z_-]+\.(exe|txt)" "$readme" | sort -u); do
    grep -q "/$named$" <<< "$listing" || fail "README.txt names $named, which the archive lacks"
  done
  echo "$(basename "${archives[0]}"): $(echo $listing)"
done
echo "all package checks passed"
