#!/usr/bin/env bash
# Builds the program and runs it with the given switches.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" program >&2
exec "$here/build/tarvelkt" "$@"
