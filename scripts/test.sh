#!/usr/bin/env bash
# Builds the program and its tests and runs every test; then builds the
# Linux i386 program and runs its share of the tests; then runs the tests
# of the lower layers again built with the sanitizers, and each fuzz target
# for a short while. Each phase prints its wall time, so that a run's output
# shows where its time went. "scripts/test.sh i386" runs the i386 phases
# alone.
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
build_i386() {
  bash scripts/dependencies.sh
  CCACHE_BASEDIR="$PWD" cmake --preset linux-i386 > /dev/null
  CCACHE_BASEDIR="$PWD" cmake --build build-i386 -j "$(nproc)"
}
run_ctest_i386() (
  cd build-i386
  status=0
  ctest --output-on-failure -j "$(nproc)" --timeout 900 -L "$I386_LABELS" < /dev/null || status=$?
  ctest --output-on-failure -j "$(nproc)" --timeout 900 -R "$I386_RUNS" < /dev/null || status=$?
  exit "$status"
)

if [ "${1:-}" = i386 ]; then
  phase build-i386 build_i386
  phase ctest-i386 run_ctest_i386
  echo "== whole run: $(( $(date +%s) - run_start )) s wall"
  exit 0
fi

phase build bash scripts/build.sh
phase ctest run_ctest
phase build-i386 build_i386
phase ctest-i386 run_ctest_i386
# The sanitizer pass takes the labels whose tests read outside bytes most
# (headers, streams, supports, filesystems); a whole pass would double the
# run. SANITIZE_LABELS="" runs every label.
phase sanitize bash scripts/sanitize.sh ${SANITIZE_LABELS-foundation imaging}
phase fuzz bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
echo "== whole run: $(( $(date +%s) - run_start )) s wall"
