#!/usr/bin/env bash
# Installs what building, running and testing trackchart needs on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  libx11-dev libcairo2-dev fonts-wqy-microhei fontconfig
  xvfb xdotool x11-utils imagemagick openbox time
  gpsbabel
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 file
  g++-multilib qemu-user
)
if [ "${1:-}" = "--run-only" ]; then
  packages=(build-essential cmake ninja-build pkg-config libx11-dev libcairo2-dev fonts-wqy-microhei fontconfig x11-utils)
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${packages[@]}"
