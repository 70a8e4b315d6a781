#!/usr/bin/env bash
# Configures and builds everything into build/; with "windows", the two
# Windows programs instead (presets win64 and win32, into build-win64/ and
# build-win32/): their tests, listed by running them under Wine, are built
# by scripts/test.sh windows, which makes the Wine prefixes first.
#   bash scripts/build.sh            the Linux x86-64 build
#   bash scripts/build.sh windows    the Windows x86-64 and i686 builds
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-linux} in
  linux | windows) ;;
  *) echo "usage: bash scripts/build.sh [windows]" >&2; exit 2 ;;
esac
bash scripts/dependencies.sh
# Paths inside the checkout are cached relative to it, so another clone reuses them.
export CCACHE_BASEDIR="$PWD"
if [ "${1:-linux}" = windows ]; then
  for preset in win64 win32; do
    cmake --preset "$preset" > /dev/null
    cmake --build "build-$preset" -j "$(nproc)" --target tarvelkt
  done
  exit 0
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)"
