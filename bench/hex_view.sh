#!/usr/bin/env bash
# Times the hexadecimal view over a sparse file of SIZE (4 GiB by default)
# made in a temporary directory, with a mark written in its last bytes
# (bench_hex_view): the jump to the end and End, Page Up and Page Down,
# and a byte search to the end; beside it the run's peak memory, which one
# window bounds whatever the file's size. dd reads the file once first, in
# blocks of the window's size: the host's own cost of a first reading of
# the holes (the pages it zeroes stay cached for the view's run).
#   bash bench/hex_view.sh build/tests/bench_hex_view [SIZE]
set -euo pipefail
tool=$(readlink -f "${1:?usage: hex_view.sh BENCH_TOOL [SIZE]}")
size=${2:-4G}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mark=TARVELKIT-END-MARK
truncate -s "$size" "$work/sparse.bin"
bytes=$(stat -c %s "$work/sparse.bin")
printf %s "$mark" | dd of="$work/sparse.bin" bs=1 seek=$((bytes - ${#mark})) conv=notrunc status=none

. "$(dirname "$0")/measure.sh"

read -r dd_seconds dd_peak < <(measure dd if="$work/sparse.bin" of=/dev/null bs=128k)
printf 'dd reading the file once first: %s s\n' "$dd_seconds"
read -r seconds peak < <(measure "$tool" "$work/sparse.bin" "$mark")
cat "$work/run.out"
printf 'whole run: %s s, peak %s KiB\n' "$seconds" "$peak"
