#!/bin/bash
# ext4_directory_creations.sh -- COUNT empty files created one at a time,
# each by its path, in one directory of an ext4 image (4 KiB blocks, hashed
# index, metadata checksums): by the program's ext2 driver (the bench tool
# bench_ext2_directory), by the program's exploration copying as many empty
# host files into it (scp), and by debugfs with one "write" command a file.
# e2fsck -fn judges each image and debugfs must list every name. Prints
# each run's seconds and peak KiB, and the driver's time against the goal
# (at most 5 s for 10,000) and against debugfs.
#
# usage: bench/ext4_directory_creations.sh [PROGRAM] [COUNT]
#   PROGRAM  the built program (default: build/tarvelkt); the bench tool is
#            taken beside it, in tests/bench_ext2_directory
#   COUNT    files (default: 10000)
# Needs mke2fs, debugfs, e2fsck, python3 and GNU time (/usr/bin/time).
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
count=${2:-10000}
tool=$(dirname "$program")/tests/bench_ext2_directory
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$PATH:/sbin:/usr/sbin
. "$(dirname "$0")/measure.sh"

name_of() {   # the name of file k, as the bench tool makes it
    printf 'file-with-a-longer-name-%06d.txt' "$1"
}
fresh_image() {
    rm -f "$work/volume.img"
    truncate -s 256M "$work/volume.img"
    mke2fs -q -F -t ext4 -b 4096 -O dir_index,metadata_csum "$work/volume.img"
    debugfs -w -R "mkdir d" "$work/volume.img" > /dev/null 2>&1
}
judge() {   # what: the image is clean and lists every name once
    e2fsck -fn "$work/volume.img" > /dev/null 2>&1 || { echo "$1: e2fsck -fn found errors" >&2; exit 1; }
    local listed
    listed=$(debugfs -R "ls /d" "$work/volume.img" 2> /dev/null | tr -s ' ' '\n' | grep -c '^file-with-a-longer-name-')
    [ "$listed" = "$count" ] || { echo "$1: debugfs lists $listed names of $count" >&2; exit 1; }
}

mkdir "$work/source"
python3 - "$work/source" "$count" <<'PY'
import os, sys
for k in range(int(sys.argv[2])):
    open(os.path.join(sys.argv[1], "file-with-a-longer-name-%06d.txt" % k), "w").close()
PY
: > "$work/empty"
for ((k = 0; k < count; k++)); do
    echo "write $work/empty /d/$(name_of $k)"
done > "$work/debugfs.cmd"
printf 'scp %s/* /d\n' "$work/source" > "$work/copy.txt"
printf '%s\n' "raw_file=$work/volume.img" "explore_script=$work/copy.txt" "quit=yes" > "$work/copy.opt"

fresh_image
read -r driver_s driver_kb < <(measure "$tool" "$work/volume.img" /d "$count")
judge "driver"
fresh_image
read -r copy_s copy_kb < <(measure "$program" -cui -term no -e -f "$work/copy.opt")
judge "exploration scp"
fresh_image
read -r peer_s peer_kb < <(measure debugfs -w -f "$work/debugfs.cmd" "$work/volume.img")
judge "debugfs"

python3 - <<PY
count = $count
rows = [
    ("driver: creations by path", $driver_s, $driver_kb),
    ("exploration: scp of empty files", $copy_s, $copy_kb),
    ("debugfs -f: one write a file", $peer_s, $peer_kb),
]
print("%d empty files in one directory of an ext4 image (4 KiB blocks, hashed index, checksums)" % count)
print("%-36s %9s %11s" % ("run", "seconds", "peak KiB"))
for name, seconds, kib in rows:
    print("%-36s %9.2f %11d" % (name, seconds, kib))
print("creations by path in %.2f s (goal at most 5 s for 10,000), %.2fx the time of debugfs"
      % ($driver_s, $driver_s / max($peer_s, 0.01)))
PY
