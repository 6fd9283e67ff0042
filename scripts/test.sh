#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds every target and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# Where the time goes: each step's seconds on standard output.
step_start=$SECONDS
took() {
  echo "== $1: $((SECONDS - step_start)) s"
  step_start=$SECONDS
}

# Every build treats warnings as errors. Optimised build: the programs, the benchmarks and the
# instruction count, and the Debian package.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRACKCHART_BENCH=ON \
  -DTRACKCHART_WERROR=ON
cmake --build build/release -j "$jobs"
(cd build/release && cpack -G DEB)
took "optimised build and Debian package"

# Windows builds, 32 and 64 bits, with mingw-w64.
for arch in i686:win32 x86_64:win64; do
  cmake -S . -B "build/${arch#*:}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRACKCHART_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-${arch%:*}.cmake"
  cmake --build "build/${arch#*:}" -j "$jobs"
  (cd "build/${arch#*:}" && cpack -G ZIP)
  took "${arch#*:} build and zip"
done

# The track core and the trace tool for 32-bit x86 Linux, run under qemu-i386 by the tests.
cmake -S . -B build/i386 -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRACKCHART_GUI=OFF -DTRACKCHART_XML=OFF \
  -DTRACKCHART_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake
cmake --build build/i386 -j "$jobs"
took "i386 build"

# The exporter with ThreadSanitizer, whose batches run on several threads.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTRACKCHART_TSAN=ON -DTRACKCHART_WERROR=ON
cmake --build build/tsan -j "$jobs" --target trackchart-export
took "thread sanitizer build"

# Test build: clang with AddressSanitizer and UndefinedBehaviorSanitizer, plus the fuzzer.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTRACKCHART_SANITIZE=ON -DTRACKCHART_TESTS=ON \
  -DTRACKCHART_WERROR=ON -DTRACKCHART_FUZZ=ON -DTRACKCHART_RELEASE_DIR="$PWD/build/release" \
  -DTRACKCHART_WINDOWS_BUILDS="$PWD/build" -DTRACKCHART_I386_BUILD="$PWD/build/i386" \
  -DTRACKCHART_TSAN_BUILD="$PWD/build/tsan"
cmake --build build/test -j "$jobs"
took "test build"

cd build/test
ctest --output-on-failure --timeout 900 -j "$jobs"
took "tests"
