#!/usr/bin/env bash
# Installs what building, running and testing trackchart needs on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  libx11-dev libcairo2-dev libpng-dev libexpat1-dev fonts-unifont fonts-wqy-zenhei fonts-wqy-microhei fontconfig
  fonts-noto-color-emoji
  xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox time
  gpsbabel strace
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 file
  g++-multilib qemu-user
  lintian desktop-file-utils librsvg2-bin chromium
)
if [ "${1:-}" = "--run-only" ]; then
  packages=(build-essential cmake ninja-build pkg-config libx11-dev libcairo2-dev libpng-dev libexpat1-dev fonts-unifont fonts-wqy-zenhei fontconfig x11-utils imagemagick)
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another package manager at work (an unattended upgrade, a desktop's updater) holds the lock for
# a while: wait for it, up to 10 minutes, as a person would.
lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock[@]}" update -q
$sudo apt-get "${lock[@]}" install -y -q "${packages[@]}"
if [ "${1:-}" != "--run-only" ]; then
  # The sanitizer and fuzzer runtimes of the clang just installed, whichever version it is.
  major=$(clang -dumpversion | cut -d. -f1)
  runtime="libclang-rt-$major-dev"
  if apt-cache show "$runtime" > /dev/null 2>&1; then
    $sudo apt-get "${lock[@]}" install -y -q "$runtime"
  elif [ ! -e "$(clang -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
    echo "install-deps: clang $major has no libFuzzer runtime and there is no package $runtime:" \
      "the sanitizer and fuzzer builds will fail" >&2
    exit 1
  fi
fi
