#!/bin/bash
# explore_copy.sh -- speed of the exploration against the filesystems' own
# tools: ecp of one file of MIB MiB and ecp -r of a tree of as many MiB
# (16 directories of files of about 128 KiB) out of a FAT32, an ext4 and an
# NTFS image, beside mcopy (-s for the tree), debugfs dump and rdump, and
# ntfscat (for the tree, which ntfscat cannot copy, cp -r from an ntfs-3g
# mount: FUSE and root); the copies are compared with the
# source. The program's times are net of its fixed cost (the sync pauses
# of a run), the shortest of three runs of a script that lists the image's
# root. Prints each
# copy's speed as a fraction of its peer's (goal at least 0.80) and the
# peak RSS. Then edir of a directory of ENTRIES names in batch, output to a
# file (goal at most 2 s net), in an NTFS image filled through the mount.
#
# usage: bench/explore_copy.sh [PROGRAM] [MIB] [ENTRIES] [FILESYSTEMS]
#   PROGRAM      the built program (default: build/tarvelkt)
#   MIB          size of the file and of the tree in MiB (default: 1024)
#   ENTRIES      names in the listed directory (default: 100000; 0: no
#                listing)
#   FILESYSTEMS  those copied from, among fat32, ext4 and ntfs (default:
#                "fat32 ext4 ntfs"; "": no copy)
# Needs mkfs.fat, mtools, mke2fs, debugfs, mkntfs, ntfscp, ntfscat, ntfs-3g,
# python3 and GNU time (/usr/bin/time); nine times MIB free in $TMPDIR.
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
mib=${2:-1024}
entries=${3:-100000}
filesystems=${4-fat32 ext4 ntfs}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'mountpoint -q "$work/m" 2>/dev/null && umount "$work/m"; rm -rf "$work"' EXIT
PATH=$PATH:/sbin:/usr/sbin
export MTOOLS_SKIP_CHECK=1

. "$(dirname "$0")/measure.sh"

# The sources: one file, and a tree of the same size under src/files.
head -c $((mib * 1048576)) /dev/urandom > "$work/source.bin"
python3 - "$work/source.bin" "$work/src/files" <<'PY'
import os, sys
source, root = open(sys.argv[1], "rb"), sys.argv[2]
total = os.path.getsize(sys.argv[1])
n = 0
while total > 0:
    d = os.path.join(root, "D%02d" % (n // 512 % 16))
    os.makedirs(d, exist_ok=True)
    size = min(total, 131072 - (n * 37) % 4000)   # most end inside a cluster
    with open(os.path.join(d, "F%05d.BIN" % n), "wb") as f:
        f.write(source.read(size))
    total -= size
    n += 1
PY
image_mib=$((mib * 9 / 4 + 96))   # the file, the tree and room

make_images() {   # fat32 ext4 ntfs, each holding SOURCE.BIN and /files
    mkfs.fat -F 32 -C "$work/fat32.img" $((image_mib * 1024)) > /dev/null
    mcopy -i "$work/fat32.img" "$work/source.bin" ::/SOURCE.BIN
    mcopy -s -i "$work/fat32.img" "$work/src/files" ::/
    ln "$work/source.bin" "$work/src/SOURCE.BIN"
    mke2fs -q -F -t ext4 -d "$work/src" "$work/ext4.img" "${image_mib}M"
    rm "$work/src/SOURCE.BIN"
    truncate -s $((image_mib * 1048576)) "$work/ntfs.img"
    mkntfs -F -f -Q -c 4096 "$work/ntfs.img" > /dev/null 2>&1
    ntfscp -f "$work/ntfs.img" "$work/source.bin" SOURCE.BIN > /dev/null
    # ntfscp makes no directories: the tree goes through a mount.
    mkdir "$work/m"
    ntfs-3g "$work/ntfs.img" "$work/m"
    cp -r "$work/src/files" "$work/m/"
    umount "$work/m"
}
[ -z "$filesystems" ] || make_images

# Runs the program over image with one script line; prints seconds, KiB.
explore() {   # image line
    printf '%s\n' "$2" > "$work/script.txt"
    printf 'raw_file=%s\nexplore_script=%s\nquit=yes\n' "$1" "$work/script.txt" > "$work/run.opt"
    measure "$program" -cui -term no -e -f "$work/run.opt"
}
fresh() { rm -rf "$work/out" && mkdir "$work/out"; }
# The fixed cost: the shortest of three runs that only list the root, so
# that one slow start on a busy machine does not eat the copies' times.
fixed_cost() {   # image
    local best="" seconds
    for _ in 1 2 3; do
        read -r seconds _ < <(explore "$1" "edir /")
        best=$(python3 -c "print(min($seconds, ${best:-$seconds}))")
    done
    echo "$best"
}

# The NTFS tree through an ntfs-3g mount: ntfscat takes one file a run.
ntfs_tree() {
    ntfs-3g -o ro "$work/ntfs.img" "$work/m" && cp -r "$work/m/files" "$work/out/" && umount "$work/m"
}
export -f ntfs_tree
export work

rows=()
for fs in $filesystems; do
    image=$work/$fs.img
    fixed=$(fixed_cost "$image")
    fresh
    read -r one one_kb < <(explore "$image" "ecp -asc -f /SOURCE.BIN $work/out")
    cmp -s "$work/source.bin" "$work/out/SOURCE.BIN" || { echo "$fs: ecp copy differs" >&2; exit 1; }
    fresh
    read -r tree tree_kb < <(explore "$image" "ecp -asc -f -r /files $work/out")
    diff -r "$work/src/files" "$work/out/files" > /dev/null || { echo "$fs: ecp -r copy differs" >&2; exit 1; }
    fresh
    case $fs in
    fat32)
        one_peer=(mcopy -i "$image" ::/SOURCE.BIN "$work/out/")
        tree_peer=(mcopy -s -i "$image" ::/files "$work/out/")
        peer_name=mcopy ;;
    ext4)
        one_peer=(debugfs -R "dump /SOURCE.BIN $work/out/SOURCE.BIN" "$image")
        tree_peer=(debugfs -R "rdump /files $work/out" "$image")
        peer_name=debugfs ;;
    ntfs)
        one_peer=(sh -c "ntfscat '$image' SOURCE.BIN > '$work/out/SOURCE.BIN'")
        tree_peer=(bash -c ntfs_tree)
        peer_name=ntfscat ;;
    esac
    read -r peer peer_kb < <(measure "${one_peer[@]}")
    cmp -s "$work/source.bin" "$work/out/SOURCE.BIN" || { echo "$fs: $peer_name copy differs" >&2; exit 1; }
    fresh
    read -r peer_tree _ < <(measure "${tree_peer[@]}")
    diff -r "$work/src/files" "$work/out/files" > /dev/null || { echo "$fs: $peer_name tree differs" >&2; exit 1; }
    rows+=("$fs $fixed $one $tree $peer $peer_tree $one_kb $tree_kb $peer_name")
done

[ ${#rows[@]} -eq 0 ] || python3 - "$mib" "${rows[@]}" <<'PY'
import sys
mib = int(sys.argv[1])
print("ecp of one file of %d MiB and ecp -r of a tree of %d MiB, out of an image" % (mib, mib))
print("program seconds net of the fixed cost; speed fraction = peer seconds / program seconds (goal >= 0.80)")
print("%-6s %-8s %8s %8s %8s %8s %8s %7s %10s" % ("fs", "copy", "fixed", "program", "net", "peer", "fraction",
                                                  "goal", "peak KiB"))
for row in sys.argv[2:]:
    fs, fixed, one, tree, peer, peer_tree, one_kb, tree_kb, name = row.split()
    fixed = float(fixed)
    for what, t, p, kb, label in (("ecp", one, peer, one_kb, name),
                                  ("ecp -r", tree, peer_tree, tree_kb,
                                   "cp -r from an ntfs-3g mount" if fs == "ntfs" else name + " tree")):
        t, p = float(t), float(p)
        net = max(t - fixed, 0.01)
        # A fraction above 1 is a copy faster than its peer's.
        goal = "met" if p / net >= 0.80 else "NOT met"
        print("%-6s %-8s %8.2f %8.2f %8.2f %8.2f %8.2f %7s %10s   peer: %s"
              % (fs, what, fixed, t, net, p, p / net, goal, kb, label))
PY

# edir of a big directory, in batch, its output to a file.
[ "$entries" -gt 0 ] || exit 0
truncate -s 512M "$work/list.img"
mkntfs -F -f -Q "$work/list.img" > /dev/null 2>&1
mkdir -p "$work/m"
ntfs-3g "$work/list.img" "$work/m"
mkdir "$work/m/d"
(cd "$work/m/d" && seq -f "file-with-a-longer-name-%06g.txt" 1 "$entries" | xargs touch)
umount "$work/m"
fixed=$(fixed_cost "$work/list.img")
read -r seconds peak < <(explore "$work/list.img" "edir /d")
listed=$(grep -c "file-with-a-longer-name-" "$work/run.out" || true)
python3 - "$entries" "$listed" "$fixed" "$seconds" "$peak" <<'PY'
import sys
entries, listed, fixed, seconds, peak = sys.argv[1:]
net = max(float(seconds) - float(fixed), 0.0)
print("edir of %s entries (%s listed): %.2f s, net %.2f s (goal <= 2 s), peak %s KiB"
      % (entries, listed, float(seconds), net, peak))
PY
