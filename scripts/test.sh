#!/usr/bin/env bash
# Builds the program and its tests and runs every test; then runs the tests
# of the lower layers again built with the sanitizers, and each fuzz target
# for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
# The oracles run on Debian's python3, which sees the Debian python packages
# the tests use (pexpect).
export PATH="/usr/bin:$PATH"
bash scripts/build.sh
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 900 < /dev/null)
# The sanitizer pass takes the labels whose tests read outside bytes most
# (headers, streams, supports, filesystems); a whole pass would double the
# run. SANITIZE_LABELS="" runs every label.
bash scripts/sanitize.sh ${SANITIZE_LABELS-foundation imaging}
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
