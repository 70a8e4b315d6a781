#!/usr/bin/env bash
# Times a list of many items on a screen in memory (bench_liste): filling
# it, Page Down to its end and type-ahead to its last item.
#   bash bench/list_moves.sh build/tests/bench_liste [count]
set -euo pipefail
tool=${1:?usage: list_moves.sh BENCH_TOOL [COUNT]}
"$tool" "${2:-100000}"
