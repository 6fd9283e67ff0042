#!/usr/bin/env bash
# The Windows executables: PE32 (i686) and PE32+ (x86-64), the window program for the GUI and
# the exporter for the console, importing nothing but Windows' own system libraries.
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
      KERNEL32.DLL | USER32.DLL | GDI32.DLL | MSVCRT.DLL | ADVAPI32.DLL | OLE32.DLL) ;;
      *) fail "$exe needs $dll" ;;
    esac
  done
  echo "$exe: $description; imports $(echo $dlls)"
}
check "$1/trackchart.exe" "PE32 executable (GUI) Intel 80386" i686-w64-mingw32-objdump
check "$2/trackchart.exe" "PE32+ executable (GUI) x86-64" x86_64-w64-mingw32-objdump
check "$1/trackchart-export.exe" "PE32 executable (console) Intel 80386" i686-w64-mingw32-objdump
check "$2/trackchart-export.exe" "PE32+ executable (console) x86-64" x86_64-w64-mingw32-objdump
