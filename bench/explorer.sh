#!/usr/bin/env bash
# explorer.sh -- speed of exploring a big directory: an ext4 image made by
# mkfs.ext4 -d from a directory of COUNT entries (100,000 by default: sparse
# files of many sizes, times and extensions, and a few subdirectories), then
#  - edir of it in batch (-cui, explore_script=, raw_file=), by directory
#    order, by name, by size and by date, each a run of its own;
#  - the explorer window filling, sorting, scrolling and selecting in it
#    (bench_explorer, over a screen in memory);
#  - as a yardstick, debugfs -R "ls -l" of the same directory.
# Everything lives in a temporary directory. mkfs.ext4 -d adds each entry
# by walking the directory so far: 100,000 entries take it about 20
# minutes, so the image can be kept for later runs.
#
# usage: bench/explorer.sh [PROGRAM] [BENCH_TOOL] [COUNT]
#   PROGRAM     the built program (default: build/tarvelkt)
#   BENCH_TOOL  default: build/tests/bench_explorer
#   EXPLORER_IMAGE (environment): an image file; used as it is when it
#               exists, else made there and kept
# Needs mkfs.ext4 and debugfs (e2fsprogs), python3 and GNU time.
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
tool=$(readlink -f "${2:-build/tests/bench_explorer}")
count=${3:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$PATH:/sbin:/usr/sbin

image=${EXPLORER_IMAGE:-$work/ext4.img}
if [ ! -e "$image" ]; then
    # Sparse files hold no blocks, so the image stays small whatever the sizes.
    mkdir -p "$work/tree/big"
    python3 - "$work/tree/big" "$count" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
extensions = ["txt", "dat", "img", "TXT", ""]
for k in range(count):
    if k % 10000 == 9999:
        os.mkdir(os.path.join(root, "dir%06d" % k))
        continue
    extension = extensions[k % len(extensions)]
    name = "entry%06d" % k + ("." + extension if extension else "")
    path = os.path.join(root, name)
    with open(path, "wb") as f:
        f.truncate((k * 7919) % 5000000)
    os.utime(path, (1500000000 + (k * 104729) % 100000000,) * 2)
PY
    mkfs.ext4 -q -F -b 4096 -N $((count + 1000)) -d "$work/tree" "$image" 512M
    rm -rf "$work/tree"
fi

. "$(dirname "$0")/measure.sh"

printf '%-36s %10s %12s\n' "run" "seconds" "peak KiB"
for options in "" "-on" "-os" "-od"; do
    echo "edir $options /big" > "$work/list.txt"
    cat > "$work/list.opt" <<OPT
raw_file=$image
explore_script=$work/list.txt
quit=yes
OPT
    read -r seconds peak < <(measure "$program" -cui -term no -e -f "$work/list.opt")
    lines=$(grep -c 'entry' "$work/run.out" || true)
    [ "$lines" -ge $((count * 9 / 10)) ] || { echo "edir $options listed $lines entries" >&2; exit 1; }
    printf '%-36s %10s %12s\n' "edir $options ($lines entries)" "$seconds" "$peak"
done
read -r seconds peak < <(measure debugfs -R "ls -l /big" "$image")
printf '%-36s %10s %12s\n' "debugfs ls -l" "$seconds" "$peak"

echo "explorer window:"
read -r seconds peak < <(measure "$tool" "$image" /big "*5.txt")
cat "$work/run.out"
printf '%-36s %10s %12s\n' "whole explorer run" "$seconds" "$peak"
