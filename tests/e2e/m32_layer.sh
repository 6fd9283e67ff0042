#!/usr/bin/env bash
# Our Linux layer and the platform code it shares compile for 32-bit x86 as they do for 64-bit:
# every file, with every warning an error.
# usage: m32_layer.sh PLATFORM_INCLUDE_FOLDER TRACK_INCLUDE_FOLDER
set -euo pipefail
project=$(realpath "$(dirname "$0")/../..")
includes=("-I$1" "-I$2")  # the track's declarations of the files a load reads
flags=(-m32 -msse2 -mfpmath=sse -ffp-contract=off -std=c++20 -fsyntax-only -Wall -Wextra -Werror)
read -ra libraries <<< "$(pkg-config --cflags cairo cairo-ft fontconfig x11 libpng expat)"
count=0
for source in "$project"/platform/linux/*/*.cpp "$project"/platform/*.cpp; do
  g++ "${flags[@]}" "${includes[@]}" "${libraries[@]}" "$source" ||
    { echo "FAIL: $(basename "$source") does not compile cleanly with -m32" >&2; exit 1; }
  count=$((count + 1))
done
echo "$count files compile for 32-bit x86 without a warning"
