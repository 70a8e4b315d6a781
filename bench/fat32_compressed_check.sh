#!/bin/bash
# fat32_compressed_check.sh -- the check (-t) and the exploration (-v, a
# script that lists the root) of level-6 backups of empty FAT32 volumes of
# 1, 2, 4 and 8 GiB. The sets are a few KiB, but the FATs they hold grow
# with the volume, and the pass that maps the set reads every FAT window
# back out of the compressed stream: times that grow as the volume does,
# and no faster, show that each window is inflated once.
#
# usage: bench/fat32_compressed_check.sh [PROGRAM [BEFORE]]
#   PROGRAM  the built program (default: build/tarvelkt)
#   BEFORE   another build of the program, set beside it row by row (the
#            main branch's, say); the sets both save must then be the same
#            byte for byte
# BENCH_SIZES lists the sizes in GiB (default: "1 2 4 8"); each time is the
# shortest of BENCH_RUNS runs (default: 3). The volumes are sparse image
# files made by mkfs.fat in the scratch directory ($TMPDIR or /tmp); a
# volume takes a few MiB of it, its set a few KiB.
# Needs python3, mkfs.fat and GNU time (/usr/bin/time).
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
before=${2:+$(readlink -f "$2")}
sizes=${BENCH_SIZES:-1 2 4 8}
runs=${BENCH_RUNS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$PATH:/sbin:/usr/sbin
. "$(dirname "$0")/measure.sh"

# The shortest time of $runs runs.
shortest() {
    local best="" run seconds peak
    for ((run = 0; run < runs; run++)); do
        read -r seconds peak < <(measure "$@")
        if [ -z "$best" ] || python3 -c "import sys; sys.exit(not $seconds < $best)"; then
            best=$seconds
        fi
    done
    echo "$best"
}

# Saves volume gib with program name into name-gib/ (one file).
save() {   # program name gib
    mkdir -p "$work/$2-$3"
    printf '%s\n' "raw_file=$work/fat-$3.raw" "filesystem=fat32" "file=$work/$2-$3/bk.000" \
        "automatic_naming=yes" "max_size=2047" "def_level=6" "quit=yes" > "$work/$2-$3-save.opt"
    measure "$1" -cui -term no -s -f "$work/$2-$3-save.opt" > /dev/null
}

echo "edir /" > "$work/list.txt"
rows=$work/rows.txt
: > "$rows"
for gib in $sizes; do
    rm -f "$work/fat-$gib.raw"
    truncate -s $((gib << 30)) "$work/fat-$gib.raw"
    mkfs.fat -F 32 --invariant "$work/fat-$gib.raw" > /dev/null
    fat_kib=$(python3 -c "
import struct
boot = open('$work/fat-$gib.raw', 'rb').read(512)
print(struct.unpack_from('<I', boot, 36)[0] * struct.unpack_from('<H', boot, 11)[0] // 1024)")
    save "$program" after "$gib"
    if [ -n "$before" ]; then
        save "$before" before "$gib"
        cmp "$work/before-$gib/bk.000" "$work/after-$gib/bk.000" ||
            { echo "the two programs save different sets" >&2; exit 1; }
    fi
    rm -f "$work/fat-$gib.raw"
    set_bytes=$(stat -c %s "$work/after-$gib/bk.000")
    printf '%s\n' "file=$work/after-$gib/bk.000" "automatic_naming=yes" "quit=yes" \
        > "$work/check-$gib.opt"
    printf '%s\n' "file=$work/after-$gib/bk.000" "automatic_naming=yes" \
        "explore_script=$work/list.txt" "quit=yes" > "$work/explore-$gib.opt"
    for side in before after; do
        run=$program
        [ "$side" = before ] && run=$before
        [ -z "$run" ] && continue
        check_s=$(shortest "$run" -cui -term no -t -f "$work/check-$gib.opt")
        explore_s=$(shortest "$run" -cui -term no -v -f "$work/explore-$gib.opt")
        echo "$gib $fat_kib $set_bytes $side $check_s $explore_s" >> "$rows"
    done
done

python3 - "$rows" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1])]
print("empty FAT32 volumes saved at level 6; each time the shortest of several runs")
print("%4s %9s %8s %-7s %9s %9s %11s %11s" % ("GiB", "FAT KiB", "set B", "program",
      "-t s", "-v s", "-t s/GiB", "-v s/GiB"))
for gib, fat, size, side, check, explore in rows:
    g = float(gib)
    print("%4s %9s %8s %-7s %9.3f %9.3f %11.3f %11.3f" % (gib, fat, size, side,
          float(check), float(explore), float(check) / g, float(explore) / g))
for side in ("before", "after"):
    mine = [r for r in rows if r[3] == side]
    if len(mine) < 2:
        continue
    first, last = mine[0], mine[-1]
    growth = float(last[0]) / float(first[0])
    print("%s: from %s to %s GiB (x%.0f) -t takes x%.2f, -v x%.2f" % (side, first[0], last[0],
          growth, float(last[4]) / float(first[4]), float(last[5]) / float(first[5])))
PY
