#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds trackchart and opens it on the sample track.
# Without an X display it writes the chart as a PNG instead and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run-only
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/run -j "$(nproc)" --target trackchart trackchart-export

if [ -n "${DISPLAY:-}" ] && xdpyinfo > /dev/null 2>&1; then
  # The trace of every load goes to a file: on a terminal it would run past by the thousand.
  trace="$PWD/build/run/trace.txt"
  echo "The window's trace goes to $trace"
  cd examples
  exec ../build/run/trackchart > "$trace"
fi
out="$PWD/build/run/sample-chart.png"
./build/run/trackchart-export -o "$out" examples/plt.plt
echo "No X display: the chart of examples/plt.plt is written to $out"
