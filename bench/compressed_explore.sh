#!/bin/bash
# compressed_explore.sh -- speed of reading a level-6 backup at random: the
# -v pass over the backup of an ext4 image (the one inflate pass that maps
# the sectors and takes the restart points) against zlib-flate -uncompress
# (python's zlib when it is missing) of the same data stream, the peak
# memory of a -v run that then copies files out with ecp, and the time of
# one ecp of a 1 MiB file after the pass.
#
# usage: bench/compressed_explore.sh [PROGRAM] [SIZE_MIB]
#   PROGRAM   the built program (default: build/tarvelkt)
#   SIZE_MIB  size of the ext4 image in MiB (default: 1024), about 55% full,
#             half random data, half text, a 1 MiB random file and a small
#             one beside
# The pass is the time of a -v run whose script does nothing, less the
# same run over the backup of a 64 MiB image holding the two small files
# (the fixed cost: start, the pauses after syncing the disks, the end).
# The ecp is timed inside the run that copies the small file, then the
# 1 MiB one: the change times of the two copies are its start and end.
# Each time is the shortest of BENCH_RUNS runs (default: 3).
# Needs python3, mke2fs, GNU time (/usr/bin/time), zlib-flate (qpdf) or
# python's zlib, and twice the image size free in the scratch directory
# ($TMPDIR or /tmp).
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
size_mib=${2:-1024}
runs=${BENCH_RUNS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$PATH:/sbin:/usr/sbin
. "$(dirname "$0")/measure.sh"

# The tree: half random, half text, and the two files that ecp copies.
mkdir -p "$work/tree" "$work/tiny-tree"
used_mib=$((size_mib * 11 / 20))
half=$((used_mib / 2))
head -c $((half * 1048576)) /dev/urandom > "$work/tree/random.bin"
python3 "$(dirname "$0")/text_file.py" "$work/tree/text.txt" $(((used_mib - half) * 1048576))
head -c 1048576 /dev/urandom > "$work/tree/onemib.bin"
echo "a small file" > "$work/tree/small.txt"
cp "$work/tree/onemib.bin" "$work/tree/small.txt" "$work/tiny-tree/"
cp "$work/tree/onemib.bin" "$work/onemib.bin"
mke2fs -q -F -t ext4 -d "$work/tree" "$work/image.raw" "${size_mib}M" > /dev/null
mke2fs -q -F -t ext4 -d "$work/tiny-tree" "$work/tiny.raw" 64M > /dev/null
rm -rf "$work/tree" "$work/tiny-tree"

# Saves an image at level 6 in one file (2047 MiB at most) and writes the
# options of two -v runs over it: one whose script does nothing, one that
# copies the small file, then the 1 MiB one, into name-out.
prepare() {   # name
    local name=$1
    mkdir -p "$work/$name-set" "$work/$name-out"
    printf '%s\n' "raw_file=$work/$name.raw" "filesystem=ext2" "file=$work/$name-set/bk.000" \
        "automatic_naming=yes" "max_size=2047" "def_level=6" "quit=yes" > "$work/$name-save.opt"
    measure "$program" -cui -term no -s -f "$work/$name-save.opt" > /dev/null
    : > "$work/nothing.txt"
    printf 'ecp /small.txt %s\necp /onemib.bin %s\n' "$work/$name-out" "$work/$name-out" \
        > "$work/$name-ecp.txt"
    local script
    for script in nothing ecp; do
        local from=$work/$name-ecp.txt
        [ "$script" = nothing ] && from=$work/nothing.txt
        printf '%s\n' "file=$work/$name-set/bk.000" "automatic_naming=yes" \
            "explore_script=$from" "quit=yes" > "$work/$name-$script.opt"
    done
}
prepare tiny
prepare image
rm -f "$work/image.raw" "$work/tiny.raw"
ls "$work"/image-set/bk.* > /dev/null
[ "$(ls "$work"/image-set | wc -l)" = 1 ] || { echo "the backup takes several files" >&2; exit 1; }

# The data stream: the backup file less its header (104 bytes) and its
# restore-limits record (20 bytes).
tail -c +125 "$work/image-set/bk.000" > "$work/data.z"
sync

# The shortest time and the largest peak of $runs runs.
best_of() {
    local best="" most=0 seconds peak run
    for ((run = 0; run < runs; run++)); do
        read -r seconds peak < <(measure "$@")
        if [ -z "$best" ] || python3 -c "import sys; sys.exit(not $seconds < $best)"; then
            best=$seconds
        fi
        [ "$peak" -gt "$most" ] && most=$peak
    done
    echo "$best $most"
}

if command -v zlib-flate > /dev/null; then
    peer="zlib-flate -uncompress of the data"
    read -r peer_s peer_kb < <(best_of bash -c "zlib-flate -uncompress < '$work/data.z' > /dev/null")
else
    peer="python's zlib inflate of the data"
    read -r peer_s peer_kb < <(best_of python3 -c "
import sys, zlib
inflater = zlib.decompressobj()
with open('$work/data.z', 'rb') as f:
    for piece in iter(lambda: f.read(1 << 20), b''):
        while piece:
            inflater.decompress(piece)
            if not inflater.eof:
                break
            piece = inflater.unused_data
            inflater = zlib.decompressobj()
")
fi
read -r fixed_s fixed_kb < <(best_of "$program" -cui -term no -v -f "$work/tiny-nothing.opt")
read -r pass_s pass_kb < <(best_of "$program" -cui -term no -v -f "$work/image-nothing.opt")

# ecp runs: each copies into an empty directory; the 1 MiB copy's change
# time less the small copy's is the ecp of 1 MiB.
ecp_best="" ecp_kb=0
for ((run = 0; run < runs; run++)); do
    rm -f "$work"/image-out/*
    read -r seconds peak < <(measure "$program" -cui -term no -v -f "$work/image-ecp.opt")
    cmp -s "$work/image-out/onemib.bin" "$work/onemib.bin" || { echo "the 1 MiB copy differs" >&2; exit 1; }
    ecp_s=$(python3 -c "
import os
start = os.stat('$work/image-out/small.txt').st_ctime_ns
end = os.stat('$work/image-out/onemib.bin').st_ctime_ns
print('%.3f' % ((end - start) / 1e9))")
    if [ -z "$ecp_best" ] || python3 -c "import sys; sys.exit(not $ecp_s < $ecp_best)"; then
        ecp_best=$ecp_s
    fi
    [ "$peak" -gt "$ecp_kb" ] && ecp_kb=$peak
done

backup_bytes=$(stat -c %s "$work/image-set/bk.000")
python3 - <<PY
print("ext4 image: $size_mib MiB, $used_mib MiB used, half random, half text;"
      " level-6 backup %d MiB" % ($backup_bytes >> 20))
print("each time the shortest of $runs runs")
print("%-44s %9s %11s" % ("run", "seconds", "peak KiB"))
rows = [
    ("fixed cost: -v of a 64 MiB image's backup", $fixed_s, $fixed_kb),
    ("-v pass, script doing nothing", $pass_s, $pass_kb),
    ("$peer", $peer_s, $peer_kb),
    ("ecp of 1 MiB after the pass (in the -v run)", $ecp_best, $ecp_kb),
]
for name, seconds, kib in rows:
    print("%-44s %9.3f %11d" % (name, seconds, kib))
net = max($pass_s - $fixed_s, 0.01)
print("-v pass %.2f s without the fixed cost: %.2fx one inflate pass (target at most 1.20)"
      % (net, net / $peer_s))
print("peak memory of -v then ecp: %d KiB (target at most 65536 KiB for 2 GiB)" % $ecp_kb)
print("ecp of 1 MiB after the pass: %.3f s (target at most 0.100)" % $ecp_best)
PY
