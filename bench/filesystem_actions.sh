#!/bin/bash
# filesystem_actions.sh -- speed of the filesystem saves against public
# tools on the same used bytes: the program's uncompressed save and restore
# of a filesystem image (only its used clusters move) against cat of a file
# holding those bytes followed by a sync of that file (the program flushes
# what it wrote before it ends, so the copy must too), and its level-6 save
# against gzip -6 over them. The restore goes into an existing zero-filled
# image of the same size, where only the used clusters are written; the
# restore to a new raw file, which writes the free space as zeros too, is
# shown beside it. Also the peak memory of each run. Times are net of the
# fixed cost of a run, measured on a small image of the same filesystem.
# With ext2, then the random reads of a level-6 backup of an ext4 image of
# the same size (bench/compressed_explore.sh, which needs zlib-flate or
# python's zlib).
# The level-6 save is also set against pigz -6 with as many threads as the
# cores the script may use, over the same used bytes.
#
# usage: bench/filesystem_actions.sh [PROGRAM] [FILESYSTEM] [SIZE_MIB]
#   PROGRAM     the built program (default: build/tarvelkt)
#   FILESYSTEM  fat32 (default), ntfs or ext2 (an ext4 volume); the one
#               filesystem measured
#   SIZE_MIB    size of the image in MiB (default: 1024), about 40% full,
#               half random data, half text
# The exploration's section then copies out of the same filesystem (ecp,
# ecp -r) beside its own tools, lists a directory of 100,000 names (with
# ntfs) and searches a big file in the hexadecimal view (with fat32, when
# bench_hex_view is built beside the program's tests); BENCH_EXPLORE=0
# leaves it out.
# The level-0 save and restore run BENCH_RUNS times (default: 3) in turn with
# the small volume's and with cat's copy, and each time is the median of its
# runs; the level-6 save, gzip and pigz each keep the shortest of BENCH_RUNS
# runs; the restore to a new raw file runs once. Then, whatever the
# filesystem, 10,000 files created one by one in one ext4 directory
# (bench/ext4_directory_creations.sh, which needs the bench tools built
# beside the program, in tests/).
# Needs python3, gzip, pigz, GNU time (/usr/bin/time), mkfs.fat and mtools (fat32),
# mkntfs, ntfscp and ntfsfix (ntfs) or mke2fs and e2fsck (ext2), and
# three times the image size free in the scratch directory ($TMPDIR or
# /tmp).
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
filesystem=${2:-fat32}
size_mib=${3:-1024}
runs=${BENCH_RUNS:-3}
case "$filesystem" in
fat32 | ntfs | ext2) ;;
*) echo "unknown filesystem: $filesystem" >&2; exit 2 ;;
esac
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

# The used bytes, as two host files: half random, half text.
used_mib=$((size_mib * 2 / 5))
half=$((used_mib / 2))
head -c $((half * 1048576)) /dev/urandom > "$work/random.bin"
python3 "$(dirname "$0")/text_file.py" "$work/text.txt" $(((used_mib - half) * 1048576))
cat "$work/random.bin" "$work/text.txt" > "$work/used.bin"

make_volume() {   # image size_mib [files...]
    local image=$1 mib=$2
    shift 2
    rm -f "$image"
    local file
    if [ "$filesystem" = ntfs ]; then
        truncate -s $((mib * 1048576)) "$image"
        mkntfs -F -f -Q -c 4096 "$image" > /dev/null 2>&1
        for file in "$@"; do
            ntfscp -f "$image" "$file" "$(basename "$file")" > /dev/null
        done
        return
    fi
    if [ "$filesystem" = ext2 ]; then
        mkdir -p "$work/tree-$mib"
        for file in "$@"; do
            ln -f "$file" "$work/tree-$mib/"
        done
        mke2fs -q -F -t ext4 -d "$work/tree-$mib" "$image" "${mib}M" > /dev/null
        rm -rf "$work/tree-$mib"
        return
    fi
    mkfs.fat -F 32 --invariant -C "$image" $((mib * 1024)) > /dev/null
    for file in "$@"; do
        mcopy -i "$image" "$file" "::/$(basename "$file")"
    done
}
# Is the restored volume clean for the filesystem's own checker?
check_volume() {
    if [ "$filesystem" = ntfs ]; then
        ntfsfix -n "$1" > /dev/null
    elif [ "$filesystem" = ext2 ]; then
        e2fsck -fn "$1" > /dev/null 2>&1
    else
        fsck.fat -n "$1" > /dev/null
    fi
}
make_volume "$work/image.raw" "$size_mib" "$work/random.bin" "$work/text.txt"
rm -f "$work/random.bin" "$work/text.txt"
make_volume "$work/tiny.raw" 64
sync

. "$(dirname "$0")/measure.sh"

# Runs a command $runs times; prints the shortest time in seconds and the
# largest peak in KiB. The time a sync takes varies several times over
# from one run to the next on a shared disk.
shortest_of_runs() {
    local best="" most=0 run seconds peak
    for ((run = 0; run < runs; run++)); do
        read -r seconds peak < <(measure "$@")
        if [ -z "$best" ] || python3 -c "import sys; sys.exit(not $seconds < $best)"; then
            best=$seconds
        fi
        [ "$peak" -gt "$most" ] && most=$peak
    done
    echo "$best $most"
}

# Runs the program's action on the small volume, on the image and cat's
# copy of the used bytes in turn, $runs times, so that a drift of the
# machine's speed falls on the three alike and each copy overwrites the
# previous one's; prints for each of the three (fixed cost, action, copy)
# the median time and the largest peak. arguments: action, its options for
# the small volume, for the image, the copy's destination.
in_turn() {
    local action=$1 small=$2 large=$3 copy=$4 run seconds peak
    local -a fixed=() timed=() copied=() most=(0 0 0)
    for ((run = 0; run < runs; run++)); do
        read -r seconds peak < <(measure "$program" -cui -term no "$action" -f "$small")
        fixed+=("$seconds")
        [ "$peak" -gt "${most[0]}" ] && most[0]=$peak
        read -r seconds peak < <(measure "$program" -cui -term no "$action" -f "$large")
        timed+=("$seconds")
        [ "$peak" -gt "${most[1]}" ] && most[1]=$peak
        read -r seconds peak < <(measure bash -c "cat '$work/used.bin' > '$copy' && sync '$copy'")
        copied+=("$seconds")
        [ "$peak" -gt "${most[2]}" ] && most[2]=$peak
    done
    echo "$(median "${fixed[@]}") ${most[0]} $(median "${timed[@]}") ${most[1]}" \
        "$(median "${copied[@]}") ${most[2]}"
}

options() {   # action-specific options file
    local file=$work/$1.opt
    shift
    printf '%s\n' "$@" "quit=yes" > "$file"
    echo "$file"
}

mkdir -p "$work/plain" "$work/packed" "$work/tiny"
save_tiny=$(options save_tiny "raw_file=$work/tiny.raw" "filesystem=$filesystem" \
    "file=$work/tiny/bk.000" "automatic_naming=yes" "max_size=2047" "def_level=0")
restore_tiny=$(options restore_tiny "file=$work/tiny/bk.000" "automatic_naming=yes" \
    "raw_file=$work/tiny-restored.raw")
save_plain=$(options save_plain "raw_file=$work/image.raw" "filesystem=$filesystem" \
    "file=$work/plain/bk.000" "automatic_naming=yes" "max_size=2047" "def_level=0")
restore_plain=$(options restore_plain "file=$work/plain/bk.000" "automatic_naming=yes" \
    "raw_file=$work/restored.raw")
restore_new=$(options restore_new "file=$work/plain/bk.000" "automatic_naming=yes" \
    "new_raw_file=$work/new.raw")
save_packed=$(options save_packed "raw_file=$work/image.raw" "filesystem=$filesystem" \
    "file=$work/packed/bk.000" "automatic_naming=yes" "max_size=2047" "def_level=6")

truncate -s $((64 * 1048576)) "$work/tiny-restored.raw"
# The level-0 save beside cat of the same bytes to the same place.
read fixed_save_s fixed_kb save_s save_kb cat_s cat_kb < <(in_turn -s "$save_tiny" "$save_plain" "$work/plain/copy.bin")
rm -f "$work/plain/copy.bin"
truncate -s $((size_mib * 1048576)) "$work/restored.raw"
sync
read fixed_restore_s fixed_restore_kb restore_s restore_kb copy_s copy_kb < <(in_turn -r \
    "$restore_tiny" "$restore_plain" "$work/copy.bin")
rm -f "$work/copy.bin"
check_volume "$work/restored.raw" || { echo "restored volume not clean" >&2; exit 1; }
rm -f "$work/restored.raw"
sync
read new_s new_kb < <(measure "$program" -cui -term no -r -f "$restore_new")
check_volume "$work/new.raw" || { echo "volume restored to a new raw file not clean" >&2; exit 1; }
rm -f "$work/new.raw"
read gzip_s gzip_kb < <(shortest_of_runs bash -c "gzip -6 < '$work/used.bin' > '$work/used.gz'")
read packed_s packed_kb < <(shortest_of_runs "$program" -cui -term no -s -f "$save_packed")

bytes=$(stat -c %s "$work/used.bin")
clusters=$(python3 - "$work/image.raw" <<'PY'
import struct, sys
image = open(sys.argv[1], "rb")
boot = image.read(512)
image.seek(1024)
sb = image.read(1024)
if struct.unpack_from("<H", sb, 56)[0] == 0xEF53:
    print(struct.unpack_from("<I", sb, 4)[0])
    sys.exit(0)
if boot[3:11] == b"NTFS    ":
    print(struct.unpack_from("<Q", boot, 40)[0] // boot[13])
    sys.exit(0)
bps, spc, reserved, fats = struct.unpack_from("<HBHB", boot, 11)
total = struct.unpack_from("<I", boot, 32)[0]
spf = struct.unpack_from("<I", boot, 36)[0]
print((total - reserved - fats * spf) // spc)
PY
)
gzip_size=$(stat -c %s "$work/used.gz")
packed_size=$(cat "$work"/packed/bk.* | wc -c)

python3 - <<PY
size = $bytes
rows = [
    ("fixed cost: save of a small volume", $fixed_save_s, $fixed_kb),
    ("fixed cost: restore of it", $fixed_restore_s, $fixed_restore_kb),
    ("save, level 0", $save_s, $save_kb),
    ("cat of the used bytes, then sync", $cat_s, $cat_kb),
    ("restore into a zero-filled image", $restore_s, $restore_kb),
    ("cat to another file, then sync", $copy_s, $copy_kb),
    ("restore to a new raw file", $new_s, $new_kb),
    ("gzip -6 of the used bytes", $gzip_s, $gzip_kb),
    ("save, level 6", $packed_s, $packed_kb),
]
print("$filesystem image: $size_mib MiB, %d MiB used, half random, half text" % (size >> 20))
print("level 0 and cat: medians of $runs runs in turn; gzip and level 6: shortest of $runs runs;")
print("restore to a new raw file: one run; copies by cat end with a sync of the copy")
print("%-36s %9s %10s %11s" % ("run", "seconds", "MiB/s", "peak KiB"))
for name, seconds, kib in rows:
    rate = "%10.1f" % (size / 1048576 / seconds) if seconds > 0 and "fixed" not in name else "%10s" % "-"
    print("%-36s %9.3f %s %11d" % (name, seconds, rate, kib))
save_net = max($save_s - $fixed_save_s, 0.01)
restore_net = max($restore_s - $fixed_restore_s, 0.01)
packed_net = max($packed_s - $fixed_save_s, 0.01)
print("save     at %5.1f%% of cat with sync without the fixed cost (target 80%%)" % (100.0 * $cat_s / save_net))
print("restore  at %5.1f%% of cat with sync without the fixed cost (target 80%%)"
      % (100.0 * $copy_s / restore_net))
print("level-6 save %.2fx the time of gzip -6 without the fixed cost (target at most 1.00)"
      % (packed_net / $gzip_s))
print("level-6 backup %d bytes, gzip output %d bytes" % ($packed_size, $gzip_size))
limit = 16 * 1024 + $clusters / 8 / 1024
peak = max($save_kb, $restore_kb, $new_kb, $packed_kb)
print("peak memory %d KiB, target at most %d KiB (16 MiB + one bit per cluster or block)" % (peak, limit))
PY

# --- 10,000 creations in one ext4 directory ---------------------------------
ext4_directory_creations() {
    echo
    bash "$(dirname "$0")/ext4_directory_creations.sh" "$program" 10000
}
ext4_directory_creations

# ---- Reading a compressed backup at random ---------------------------------
# The -v pass over a level-6 backup of an ext4 image against one inflate
# pass, the peak memory of -v then ecp, and one ecp of 1 MiB after the pass.
# Its own image and runs: see bench/compressed_explore.sh.
compressed_random_reads() {
    echo
    bash "$(dirname "$0")/compressed_explore.sh" "$program" "$size_mib"
}
if [ "$filesystem" = ext2 ]; then
    compressed_random_reads
fi

# ---- exploring at the speed of the filesystems' own tools ----
exploring_speed() {
    local here tool entries=0
    here=$(dirname "$0")
    [ "$filesystem" = ntfs ] && entries=100000
    echo
    bash "$here/explore_copy.sh" "$program" "$size_mib" "$entries" \
        "$([ "$filesystem" = ext2 ] && echo ext4 || echo "$filesystem")"
    tool=$(dirname "$program")/tests/bench_hex_view
    if [ "$filesystem" = fat32 ] && [ -x "$tool" ]; then
        echo
        bash "$here/hex_view.sh" "$tool" "${size_mib}M"
    fi
}
[ "${BENCH_EXPLORE:-1}" = 0 ] || exploring_speed

# ---- Compression on every core ---------------------------------------------
# The level-6 save (above) against pigz -6 with a thread for each core the
# script may use, over the same used bytes.
compression_on_every_core() {
    local cores pigz_s pigz_kb
    cores=$(nproc)
    read pigz_s pigz_kb < <(shortest_of_runs bash -c "pigz -6 -p $cores < '$work/used.bin' > '$work/used.pz'")
    rm -f "$work/used.pz"
    python3 - <<PY
size = $bytes
packed_net = max($packed_s - $fixed_save_s, 0.01)
print("%-36s %9.3f %10.1f %11d" % ("pigz -6 -p $cores of the used bytes", $pigz_s, size / 1048576 / $pigz_s, $pigz_kb))
print()
print("%-38s %9s %9s %7s %11s" % ("compressed save on every core", "program", "pigz", "ratio", "peak KiB"))
print("%-38s %9.3f %9.3f %7.2f %11d" % ("$filesystem used bytes, level 6, -p $cores", packed_net, $pigz_s,
                                        packed_net / $pigz_s, $packed_kb))
print("level-6 save %.2fx the time of pigz -6 on $cores cores without the fixed cost (target at most 1.00);"
      " peak %d KiB" % (packed_net / $pigz_s, $packed_kb))
PY
}
compression_on_every_core
