#!/usr/bin/env bash
# Builds the program and its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The oracles run on Debian's python3, which sees the Debian python packages
# the tests use (pexpect).
export PATH="/usr/bin:$PATH"
bash scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 900 < /dev/null
