#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds every target and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

# Optimised build: the programs, the benchmarks and the instruction count.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRACKCHART_BENCH=ON
cmake --build build/release -j "$jobs"

# Test build: clang with AddressSanitizer and UndefinedBehaviorSanitizer, plus the fuzzer.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTRACKCHART_SANITIZE=ON -DTRACKCHART_TESTS=ON \
  -DTRACKCHART_FUZZ=ON -DTRACKCHART_RELEASE_DIR="$PWD/build/release"
cmake --build build/test -j "$jobs"

cd build/test
ctest --output-on-failure --timeout 900
