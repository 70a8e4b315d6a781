#!/bin/bash
# data_actions.sh -- speed of the data actions against public tools on the
# same data: the program's uncompressed save, check and restore of a raw
# image file against one pass of zlib's crc32 over it (the CRC every
# backup file carries is the ceiling), and its level-6 save against
# gzip -6; the uncompressed save once more in the full-screen interface,
# in a tmux pane, against the line mode. Also the peak memory of each run.
# Then the copy passes against the I/O floor: the sector-copy save and the
# restore to a new raw file, net of their fixed cost, against cat of the
# same bytes to a new file followed by a sync of that file, each the
# shortest of BENCH_RUNS runs (default: 3), as a fraction of cat's speed.
# Then the compressed save on every core: levels 1, 6 and 9 against pigz
# with as many threads as the cores the script may use, and on one core
# (taskset -c $BENCH_ONE_CORE, default 0) against gzip, net of the fixed
# cost of a save, each side the shortest of BENCH_RUNS runs.
#
# usage: bench/data_actions.sh [PROGRAM] [SIZE_MIB]
#   PROGRAM   the built program (default: build/tarvelkt)
#   SIZE_MIB  size of the image in MiB (default: 1024)
# Needs python3, gzip, pigz, taskset, tmux, GNU time (/usr/bin/time) and twice the image size
# free in the scratch directory ($TMPDIR or /tmp).
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
size_mib=${2:-1024}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

image=$work/image.raw
half=$((size_mib / 2))
# Half random data, half text: the compression has something to find.
head -c $((half * 1048576)) /dev/urandom > "$image"
python3 "$(dirname "$0")/text_file.py" "$work/text.part" $(((size_mib - half) * 1048576))
cat "$work/text.part" >> "$image"
rm -f "$work/text.part"
sync

# Prints the seconds and peak KiB of a GNU time log.
timing() {
    local log=$1 elapsed peak
    elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
    echo "$(python3 -c "
t='$elapsed'.split(':'); s=0.0
for p in t: s=s*60+float(p)
print('%.2f' % s)") $peak"
}

. "$(dirname "$0")/measure.sh"

# Runs the program under GNU time in an 80x25 tmux pane of a private
# server; prints seconds and peak KiB.
measure_in_screen() {
    local log=$work/screen-time.log socket=$work/tmux.socket done=$work/screen.status
    rm -f "$done"
    tmux -S "$socket" new-session -d -x 80 -y 25 \
        "/usr/bin/time -v -o '$log' $* > /dev/null 2>&1; echo \$? > '$done'"
    while [ ! -s "$done" ]; do sleep 0.2; done
    tmux -S "$socket" kill-server 2> /dev/null || true
    [ "$(cat "$done")" = 0 ] || { echo "failed in tmux: $*" >&2; exit 1; }
    timing "$log"
}

options() {   # action-specific options file
    local file=$work/$1.opt
    shift
    printf '%s\n' "$@" "quit=yes" > "$file"
    echo "$file"
}

cat > "$work/crc.py" <<'PY'
import sys, zlib
crc = 0
with open(sys.argv[1], "rb") as f:
    while True:
        chunk = f.read(1048576)
        if not chunk:
            break
        crc = zlib.crc32(chunk, crc)
print("%08x" % crc)
PY

mkdir -p "$work/plain" "$work/packed" "$work/tiny" "$work/screen"
# The fixed cost of each action (start-up waits for the disks to settle,
# a restore waits once more after opening the backup, the end flushes
# them): the same action on 1 MiB.
head -c 1048576 "$image" > "$work/tiny.raw"
save_tiny=$(options save_tiny "raw_file=$work/tiny.raw" "filesystem=no" "file=$work/tiny/bk.000" \
    "automatic_naming=yes" "max_size=2047" "def_level=0")
check_tiny=$(options check_tiny "file=$work/tiny/bk.000" "automatic_naming=yes")
restore_tiny=$(options restore_tiny "file=$work/tiny/bk.000" "automatic_naming=yes" \
    "new_raw_file=$work/tiny-restored.raw")
save_plain=$(options save_plain "raw_file=$image" "filesystem=no" "file=$work/plain/bk.000" \
    "automatic_naming=yes" "max_size=2047" "def_level=0")
check_plain=$(options check_plain "file=$work/plain/bk.000" "automatic_naming=yes")
restore_plain=$(options restore_plain "file=$work/plain/bk.000" "automatic_naming=yes" \
    "new_raw_file=$work/restored.raw")
save_screen=$(options save_screen "raw_file=$image" "filesystem=no" "file=$work/screen/bk.000" \
    "automatic_naming=yes" "max_size=2047" "def_level=0")
save_packed=$(options save_packed "raw_file=$image" "filesystem=no" "file=$work/packed/bk.000" \
    "automatic_naming=yes" "max_size=2047" "def_level=6")

read crc_s crc_kb < <(measure python3 "$work/crc.py" "$image")
read fixed_save_s fixed_kb < <(measure "$program" -cui -term no -s -f "$save_tiny")
read fixed_check_s fixed_kb < <(measure "$program" -cui -term no -t -f "$check_tiny")
read fixed_restore_s fixed_kb < <(measure "$program" -cui -term no -r -f "$restore_tiny")
# The full-screen save's backup goes before the next one is written.
read screen_s screen_kb < <(measure_in_screen "$program" -term no -s -f "$save_screen")
rm -rf "$work/screen"
read save_s save_kb < <(measure "$program" -cui -term no -s -f "$save_plain")
read check_s check_kb < <(measure "$program" -cui -term no -t -f "$check_plain")
read restore_s restore_kb < <(measure "$program" -cui -term no -r -f "$restore_plain")
cmp "$image" "$work/restored.raw" || { echo "restored image differs" >&2; exit 1; }
rm -f "$work/restored.raw"
# A restore writes the whole image and syncs it: the floor of that is a
# plain copy followed by sync.
read copy_s copy_kb < <(measure bash -c "cat '$image' > '$work/copy.raw' && sync")
rm -f "$work/copy.raw"
read gzip_s gzip_kb < <(measure bash -c "gzip -6 < '$image' > '$work/image.gz'")
read packed_s packed_kb < <(measure "$program" -cui -term no -s -f "$save_packed")

bytes=$((size_mib * 1048576))
gzip_size=$(stat -c %s "$work/image.gz")
packed_size=$(cat "$work"/packed/bk.* | wc -c)
packed_files=$(ls "$work"/packed | wc -l)

python3 - <<PY
size = $bytes
rows = [
    ("crc32 pass (zlib, 1 MiB chunks)", $crc_s, $crc_kb),
    ("fixed cost: save of 1 MiB", $fixed_save_s, $fixed_kb),
    ("fixed cost: check of 1 MiB", $fixed_check_s, $fixed_kb),
    ("fixed cost: restore of 1 MiB", $fixed_restore_s, $fixed_kb),
    ("save, level 0", $save_s, $save_kb),
    ("save, level 0, full screen (tmux)", $screen_s, $screen_kb),
    ("check", $check_s, $check_kb),
    ("restore to a new raw file", $restore_s, $restore_kb),
    ("cat to a new file, then sync", $copy_s, $copy_kb),
    ("gzip -6", $gzip_s, $gzip_kb),
    ("save, level 6", $packed_s, $packed_kb),
]
print("image: %d MiB, half random, half text" % (size >> 20))
print("%-34s %9s %10s %11s" % ("run", "seconds", "MiB/s", "peak KiB"))
for name, seconds, kib in rows:
    rate = "%10.1f" % (size / 1048576 / seconds) if seconds > 0 and "fixed" not in name else "%10s" % "-"
    print("%-34s %9.3f %s %11d" % (name, seconds, rate, kib))
crc = $crc_s
for name, seconds, fixed in (("save", $save_s, $fixed_save_s), ("check", $check_s, $fixed_check_s),
                             ("restore", $restore_s, $fixed_restore_s)):
    net = max(seconds - fixed, 0.01)
    print("%-8s at %5.1f%% of the crc32 pass, %5.1f%% without the fixed cost (target 85%%)"
          % (name, 100.0 * crc / seconds, 100.0 * crc / net))
print("restore  at %5.1f%% of the copy with sync without its fixed cost"
      % (100.0 * $copy_s / max($restore_s - $fixed_restore_s, 0.01)))
print("full-screen save %.2fx the time of the line-mode save (target: no measurable difference)"
      % ($screen_s / $save_s))
print("level-6 save %.2fx the time of gzip -6 (target at most 1.00)" % ($packed_s / $gzip_s))
print("level-6 backup %d bytes in %d files, gzip output %d bytes, headers %d bytes"
      % ($packed_size, $packed_files, $gzip_size, $packed_files * 104))
print("backup - (gzip + headers) = %d bytes (target at most 0)"
      % ($packed_size - ($gzip_size + $packed_files * 104)))
PY

# Every copy pass at the I/O floor: the sector-copy save (the image into a
# level-0 set) and restore (the set into a new raw file) move the same
# bytes as cat of the image into a new file followed by a sync of it. The
# program's time is net of its fixed cost (the pauses that let the disks
# settle, measured above on 1 MiB); the goal is at least 0.80 of cat's
# speed. Each time is the shortest of BENCH_RUNS runs.
copy_passes_at_the_io_floor() {
    local runs=${BENCH_RUNS:-3} run t kb
    local save_best="" save_kb=0 restore_best="" restore_kb=0 cat_best="" cat_kb=0
    local floor_save floor_restore
    floor_save=$(options floor_save "raw_file=$image" "filesystem=no" "file=$work/floor/bk.000" \
        "automatic_naming=yes" "max_size=2047" "def_level=0")
    floor_restore=$(options floor_restore "file=$work/floor/bk.000" "automatic_naming=yes" \
        "new_raw_file=$work/floor.raw")
    shortest() { python3 -c "import sys; a=sys.argv[1]; b=sys.argv[2]; print(b if a == '' or float(b) < float(a) else a)" "$1" "$2"; }
    for ((run = 0; run < runs; run++)); do
        rm -rf "$work/floor" "$work/floor.raw"
        mkdir -p "$work/floor"
        sync
        read t kb < <(measure bash -c "cat '$image' > '$work/floor.cat' && sync '$work/floor.cat'")
        rm -f "$work/floor.cat"
        cat_best=$(shortest "$cat_best" "$t"); [ "$kb" -gt "$cat_kb" ] && cat_kb=$kb
        sync
        read t kb < <(measure "$program" -cui -term no -s -f "$floor_save")
        save_best=$(shortest "$save_best" "$t"); [ "$kb" -gt "$save_kb" ] && save_kb=$kb
        sync
        read t kb < <(measure "$program" -cui -term no -r -f "$floor_restore")
        restore_best=$(shortest "$restore_best" "$t"); [ "$kb" -gt "$restore_kb" ] && restore_kb=$kb
        cmp "$image" "$work/floor.raw" || { echo "restored image differs" >&2; exit 1; }
    done
    rm -rf "$work/floor" "$work/floor.raw"
    python3 - <<PY
size = $bytes
print()
print("every copy pass at the I/O floor: %d MiB, shortest of $runs runs, net of the fixed cost" % (size >> 20))
print("%-38s %9s %9s %9s %11s" % ("work", "program", "cat+sync", "fraction", "peak KiB"))
for name, seconds, fixed, kib in (("sector-copy save, level 0", $save_best, $fixed_save_s, $save_kb),
                                  ("sector-copy restore to a new raw file", $restore_best, $fixed_restore_s,
                                   $restore_kb)):
    net = max(seconds - fixed, 0.01)
    print("%-38s %9.3f %9.3f %9.2f %11d" % (name, net, $cat_best, $cat_best / net, kib))
print("%-38s %9s %9.3f %9s %11d" % ("cat to a new file, then sync", "-", $cat_best, "-", $cat_kb))
print("goal: a fraction of at least 0.80 of cat's speed")
PY
}
copy_passes_at_the_io_floor

# ---- Compression on every core ---------------------------------------------
# Each level's save with every core the script may use against pigz -N -p
# <those cores> over the same bytes, then both pinned to one core against
# gzip -N. The program's times are net of the fixed cost of a save. The
# program and its peer run in turn, BENCH_RUNS times (default: 3), and each
# keeps its shortest time: a run slowed by the other work of a shared
# machine does not decide the ratio.
compression_on_every_core() {
    local runs=${BENCH_RUNS:-3} cores one level dir opt pin label run t kb
    local prog_s prog_kb peer_s peer_kb
    cores=$(nproc)
    one=${BENCH_ONE_CORE:-0}
    shorter() { python3 -c "import sys; a=sys.argv[1]; b=sys.argv[2]; print(b if a == '' or float(b) < float(a) else a)" "$1" "$2"; }
    echo
    echo "compressed save on every core: $cores cores, one-core runs on core $one, shortest of $runs runs"
    printf '%-38s %9s %9s %7s %11s\n' "level, peer" "program" "peer" "ratio" "peak KiB"
    for level in 1 6 9; do
        dir=$work/cores-$level
        opt=$(options "cores_$level" "raw_file=$image" "filesystem=no" "file=$dir/bk.000" \
            "automatic_naming=yes" "max_size=2047" "def_level=$level")
        for pin in all one; do
            prog_s="" prog_kb=0 peer_s="" peer_kb=0
            for ((run = 0; run < runs; run++)); do
                rm -rf "$dir" "$work/image.pz"
                mkdir -p "$dir"
                if [ "$pin" = all ]; then
                    read t kb < <(measure "$program" -cui -term no -s -f "$opt")
                else
                    read t kb < <(measure taskset -c "$one" "$program" -cui -term no -s -f "$opt")
                fi
                prog_s=$(shorter "$prog_s" "$t"); [ "$kb" -gt "$prog_kb" ] && prog_kb=$kb
                if [ "$pin" = all ]; then
                    read t kb < <(measure bash -c "pigz -$level -p $cores < '$image' > '$work/image.pz'")
                else
                    read t kb < <(measure taskset -c "$one" bash -c "gzip -$level < '$image' > '$work/image.pz'")
                fi
                peer_s=$(shorter "$peer_s" "$t"); [ "$kb" -gt "$peer_kb" ] && peer_kb=$kb
            done
            if [ "$pin" = all ]; then
                label="level $level, pigz -$level -p $cores"
            else
                label="level $level, one core, gzip -$level"
            fi
            python3 -c "
net = max($prog_s - $fixed_save_s, 0.01)
print('%-38s %9.3f %9.3f %7.2f %11d' % ('$label', net, $peer_s, net / $peer_s, $prog_kb))"
        done
        rm -rf "$dir" "$work/image.pz"
    done
    echo "(ratio: program seconds net of the fixed cost / peer seconds; target at most 1.00)"
}
compression_on_every_core
