#!/usr/bin/env bash
# Times the opening of NTFS directories of many entries by the program's
# driver: an mkntfs image filled through an ntfs-3g mount (needs FUSE and
# root), then bench_ntfs_directory opens and lists each directory.
#   bash bench/ntfs_directory.sh build/tests/bench_ntfs_directory [entries...]
set -euo pipefail
tool=${1:?usage: ntfs_directory.sh BENCH_TOOL [ENTRIES...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000)
work=$(mktemp -d)
trap 'mountpoint -q "$work/m" && umount "$work/m"; rm -rf "$work"' EXIT
image=$work/volume.img
truncate -s 256M "$image"
mkntfs -F -f -Q -q "$image" >/dev/null 2>&1
mkdir "$work/m"
ntfs-3g "$image" "$work/m"
for n in "${counts[@]}"; do
  mkdir "$work/m/d$n"
  (cd "$work/m/d$n" && seq -f "file-with-a-longer-name-%06g.txt" 1 "$n" | xargs touch)
done
umount "$work/m"
for n in "${counts[@]}"; do
  "$tool" "$image" "/d$n"
done
