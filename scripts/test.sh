#!/usr/bin/env bash
# Builds the program and its tests and runs every test; then runs the tests
# of the lower layers again built with the sanitizers, each fuzz target for
# a short while, and the Linux i386 program with its share of the tests.
# The Windows x86-64 and i686 programs' tests under Wine run on request.
# Each phase prints its wall time, so that a run's output shows where its
# time went.
#   bash scripts/test.sh            the Linux x86-64 and i386 builds
#   bash scripts/test.sh i386       the Linux i386 build only
#   bash scripts/test.sh windows    the two Windows builds only
#   bash scripts/test.sh all        every build
set -euo pipefail
cd "$(dirname "$0")/.."
# The oracles run on Debian's python3, which sees the Debian python packages
# the tests use (pexpect).
export PATH="/usr/bin:$PATH"

run_start=$(date +%s)
# phase NAME COMMAND...: runs the command, prints its wall time whatever its
# status, and returns that status.
phase() {
  local name=$1
  shift
  local start status=0
  start=$(date +%s)
  "$@" || status=$?
  echo "== phase $name: $(( $(date +%s) - start )) s wall (exit status $status)"
  return "$status"
}
run_ctest() (
  cd build && ctest --output-on-failure -j "$(nproc)" --timeout 900 < /dev/null
)

# The i386 program: the x86-64 build keeps every test; this one runs the
# labels of the layers where the word size matters (numbers, offsets,
# formats, the platform calls) and the whole-program runs that show the
# banner and carry a raw image through a split compressed set and back.
I386_LABELS='^(foundation|imaging|filesystems|linux)$'
I386_RUNS='^(ProgramRuns\.|DataActionsRun\.SaveCheckRestoreAndCopyGiveTheImageBack$)'
# A kernel that runs no 32-bit programs (some virtual machines) runs them
# through qemu's user-mode emulator, which Debian does not register for
# i386 on an x86-64 host: the run registers it (root), fixed at once so
# that it works inside the tests' namespaces too.
i386_runner() {
  /lib/ld-linux.so.2 --help > /dev/null 2>&1 && return 0
  local misc=/proc/sys/fs/binfmt_misc
  [ -e $misc/register ] || mount -t binfmt_misc binfmt_misc $misc
  [ -e $misc/qemu-i386 ] || printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' > $misc/register
}
build_i386() {
  bash scripts/dependencies.sh
  i386_runner
  CCACHE_BASEDIR="$PWD" cmake --preset linux-i386 > /dev/null
  CCACHE_BASEDIR="$PWD" cmake --build build-i386 -j "$(nproc)"
}
# Under the emulator one test outlasts its ten minutes: its brute-force
# search for names of equal hash. The x86-64 build runs it, and the other
# hashed-directory tests run here.
I386_EMULATED_SLOW='^Ext2Repertoire\.ManyNamesInFewHashBucketsKeepASoundIndex$'
run_ctest_i386() (
  cd build-i386
  status=0
  skip=()
  # i386_runner registers the emulator only where the kernel cannot run them.
  if grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-i386 2> /dev/null; then
    skip=(-E "$I386_EMULATED_SLOW")
  fi
  ctest --output-on-failure -j "$(nproc)" --timeout 900 -L "$I386_LABELS" "${skip[@]}" < /dev/null || status=$?
  ctest --output-on-failure -j "$(nproc)" --timeout 900 -R "$I386_RUNS" < /dev/null || status=$?
  exit "$status"
)

# The Windows builds (presets win64 and win32 of CMakePresets.json, into
# build-win64/ and build-win32/) run their tests under Wine, each in its
# build folder's own prefix, with one persistent wineserver per prefix that
# the run stops at its end.
windows_env() {
  env WINEPREFIX="$PWD/build-$1/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      WINELOADER=/usr/lib/wine/wine64 DISPLAY= WAYLAND_DISPLAY= "${@:2}"
}
# The prefix is made before the build, whose test listing runs the
# programs; a build whose programs Wine cannot run here needs none.
windows_prefix() {
  if [ "$1" = win32 ] && ! cmake/wine-run --runs-32-bit; then
    echo "Wine cannot run 32-bit programs on this machine: no prefix for $1"
    return 0
  fi
  mkdir -p "build-$1"
  windows_env "$1" wineserver -p < /dev/null > /dev/null 2>&1 || true
  if [ ! -f "build-$1/wine-prefix/system.reg" ]; then
    windows_env "$1" /usr/lib/wine/wine64 wineboot -i < /dev/null > "build-$1/wineboot.log" 2>&1
    # The server writes the registry files some time after wineboot
    # returns, and every later run takes them as the sign of a made prefix.
    local waited
    for waited in $(seq 1 120); do
      [ -f "build-$1/wine-prefix/system.reg" ] && break
      sleep 1
    done
    if [ ! -f "build-$1/wine-prefix/system.reg" ]; then
      echo "The Wine prefix of $1 has no registry after two minutes"
      return 1
    fi
  fi
  # The prefix's services start with its first program and live on with
  # the server, holding that program's output open: started by a test
  # listing, they would keep the build waiting for the end of it.
  windows_env "$1" /usr/lib/wine/wine64 wineboot < /dev/null > /dev/null 2>&1 || true
}
windows_build() {
  export CCACHE_BASEDIR="$PWD"
  cmake --preset "$1" > /dev/null
  cmake --build "build-$1" -j "$(nproc)"
}
windows_ctest() (
  cd "build-$1" && ctest --output-on-failure -j "$(nproc)" --timeout 900 < /dev/null
)
windows_stop() {
  local build
  for build in win64 win32; do
    if [ -d "build-$build/wine-prefix" ]; then
      windows_env "$build" wineserver -k < /dev/null > /dev/null 2>&1 || true
    fi
  done
}

case ${1:-linux} in
  linux | i386 | windows | all) ;;
  *) echo "usage: bash scripts/test.sh [i386 | windows | all]" >&2; exit 2 ;;
esac
mode=${1:-linux}
if [ "$mode" = linux ] || [ "$mode" = all ]; then
  phase build bash scripts/build.sh
  phase ctest run_ctest
  # The sanitizer pass takes the labels whose tests read outside bytes
  # (headers, streams, supports, volumes, explored files); a whole pass would
  # double the run. SANITIZE_LABELS="" runs every label.
  phase sanitize bash scripts/sanitize.sh ${SANITIZE_LABELS-foundation imaging filesystems explore}
  phase fuzz bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
fi
if [ "$mode" = linux ] || [ "$mode" = i386 ] || [ "$mode" = all ]; then
  phase build-i386 build_i386
  phase ctest-i386 run_ctest_i386
fi
if [ "$mode" = windows ] || [ "$mode" = all ]; then
  bash scripts/dependencies.sh
  trap windows_stop EXIT
  for build in win64 win32; do
    phase "$build-prefix" windows_prefix "$build"
    phase "$build-build" windows_build "$build"
    phase "$build-ctest" windows_ctest "$build"
  done
fi
echo "== whole run: $(( $(date +%s) - run_start )) s wall"
