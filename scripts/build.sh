#!/usr/bin/env bash
# Configures and builds into build/: everything, the program and the tests;
# with "program", the program alone (what scripts/run.sh needs); with
# "windows", the two Windows programs instead (presets win64 and win32, into
# build-win64/ and build-win32/): their tests, listed by running them under
# Wine, are built by scripts/test.sh windows, which makes the Wine prefixes
# first.
#   bash scripts/build.sh            the Linux x86-64 build
#   bash scripts/build.sh program    the Linux x86-64 program only
#   bash scripts/build.sh windows    the Windows x86-64 and i686 builds
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-linux} in
  linux | program | windows) ;;
  *) echo "usage: bash scripts/build.sh [program | windows]" >&2; exit 2 ;;
esac
mode=${1:-linux}
if [ "$mode" = program ]; then
  bash scripts/dependencies.sh program
else
  bash scripts/dependencies.sh
fi
# Paths inside the checkout are cached relative to it, so another clone reuses them.
export CCACHE_BASEDIR="$PWD"
if [ "$mode" = windows ]; then
  for preset in win64 win32; do
    cmake --preset "$preset" > /dev/null
    cmake --build "build-$preset" -j "$(nproc)" --target tarvelkt
  done
  exit 0
fi
# A new tree is made for Ninja, whose check of a built tree takes a second
# where make's takes ten; a tree made before keeps its generator, and
# configures itself again when a CMakeLists.txt changes.
generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja)
if [ "$mode" = program ]; then
  if [ ! -f build/CMakeCache.txt ]; then
    cmake "${generator[@]}" -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELKIT_TESTS=OFF > /dev/null
  fi
  cmake --build build -j "$(nproc)" --target tarvelkt
  exit 0
fi
cmake "${generator[@]}" -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELKIT_TESTS=ON > /dev/null
cmake --build build -j "$(nproc)"
