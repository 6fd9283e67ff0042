#!/usr/bin/env bash
# The Windows executables: PE32 (i686) and PE32+ (x86-64), the window program for the GUI and
# the exporter for the console, importing nothing but Windows' own system libraries; each with
# its resources (an icon, version information and a manifest: run as the invoker, Windows 7 to
# 11), large-address-aware on 32 bits, and without debugging sections.
# usage: windows_format.sh WIN32_BUILD WIN64_BUILD
set -euo pipefail
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
check() {
  local exe=$1 format=$2 objdump=$3
  local description
  description=$(file -b "$exe")
  case "$description" in
    "$format"*) ;;
    *) fail "$exe is \"$description\", not $format" ;;
  esac
  local dlls
  dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)
  for dll in $dlls; do
    case "$dll" in
      KERNEL32.DLL | USER32.DLL | GDI32.DLL | MSVCRT.DLL | ADVAPI32.DLL | OLE32.DLL | SHELL32.DLL | \
        COMDLG32.DLL) ;;
      *) fail "$exe needs $dll" ;;
    esac
  done
  local headers resources
  headers=$("$objdump" -p "$exe")
  resources=$(sed -n '/The .rsrc Resource Directory/,$p' <<< "$headers")
  # Resource types: 0xe a group of icons, 0x10 version information, 0x18 a manifest.
  for type in 00000e 000010 000018; do
    grep -q "^0[0-9a-f]*   Entry: ID: 0x$type," <<< "$resources" || fail "$exe has no resource of type 0x$type"
  done
  grep -aq 'requestedExecutionLevel level="asInvoker"' "$exe" || fail "$exe: no asInvoker"
  for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -aq "supportedOS Id=\"{$os}\"" "$exe" || fail "$exe: no supportedOS $os"
  done
  grep -aq 'F.i.l.e.V.e.r.s.i.o.n' "$exe" || fail "$exe: no version strings"
  if [[ "$format" == PE32\ * ]]; then
    grep -q 'large address aware' <<< "$headers" || fail "$exe is not large-address-aware"
  fi
  ! "$objdump" -h "$exe" | grep -q '\.debug' || fail "$exe has debugging sections"
  echo "$exe: $description; imports $(echo $dlls); icon, version, manifest; no debugging sections"
}
# Every entry of the icon 8 bits a channel: Windows (and Wine) refuse a PNG entry of 16 bits
# a channel, which ImageMagick writes for the 256-pixel entry unless told otherwise.
check_icon() {
  local icon=$1 count entry offset size kind depth
  [ -f "$icon" ] || fail "no icon $icon"
  count=$(od -An -tu2 -j4 -N2 "$icon" | tr -d ' ')
  [ "$count" -ge 4 ] || fail "$icon holds $count entries"
  for entry in $(seq 0 $((count - 1))); do
    offset=$(od -An -tu4 -j$((6 + 16 * entry + 12)) -N4 "$icon" | tr -d ' ')
    size=$(od -An -tu1 -j$((6 + 16 * entry)) -N1 "$icon" | tr -d ' ')
    [ "$size" != 0 ] || size=256  # a width of 256 is written as 0
    kind=$(od -An -tx1 -j"$offset" -N4 "$icon" | tr -d ' ')
    if [ "$kind" = 89504e47 ]; then
      depth=$(od -An -tu1 -j$((offset + 24)) -N1 "$icon" | tr -d ' ')  # IHDR: bits a channel
      [ "$depth" = 8 ] || fail "$icon: the PNG entry of $size pixels has $depth bits a channel"
    else
      depth=$(od -An -tu2 -j$((offset + 14)) -N2 "$icon" | tr -d ' ')  # bits a pixel
      [ "$depth" = 32 ] || fail "$icon: the entry of $size pixels has $depth bits a pixel"
    fi
  done
  echo "$icon: $count entries, each 8 bits a channel"
}
check_icon "$1/trackchart.ico"
check_icon "$2/trackchart.ico"
check "$1/trackchart.exe" "PE32 executable (GUI) Intel 80386" i686-w64-mingw32-objdump
check "$2/trackchart.exe" "PE32+ executable (GUI) x86-64" x86_64-w64-mingw32-objdump
check "$1/trackchart-export.exe" "PE32 executable (console) Intel 80386" i686-w64-mingw32-objdump
check "$2/trackchart-export.exe" "PE32+ executable (console) x86-64" x86_64-w64-mingw32-objdump
