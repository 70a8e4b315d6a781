#!/usr/bin/env bash
# Builds the program and its tests and runs every test; then runs the tests
# of the lower layers again built with the sanitizers, and each fuzz target
# for a short while. Each phase prints its wall time, so that a run's output
# shows where its time went.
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

phase build bash scripts/build.sh
phase ctest run_ctest
# The sanitizer pass takes the labels whose tests read outside bytes most
# (headers, streams, supports, filesystems); a whole pass would double the
# run. SANITIZE_LABELS="" runs every label.
phase sanitize bash scripts/sanitize.sh ${SANITIZE_LABELS-foundation imaging}
phase fuzz bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
echo "== whole run: $(( $(date +%s) - run_start )) s wall"
