#!/usr/bin/env bash
# Times the creation of many files in one directory of ext2/3/4 images by
# the program's driver (bench_ext2_directory), then lets e2fsck judge the
# result: an ext2 volume with a hashed index, an ext4 volume with
# checksums, and an ext2 volume without index (linear); the directory held
# open, then (ext4) each creation by path alone, the directory closed after
# each (the driver keeps it loaded between them).
#   bash bench/ext2_directory.sh build/tests/bench_ext2_directory [count]
set -euo pipefail
tool=${1:?usage: ext2_directory.sh BENCH_TOOL [COUNT]}
count=${2:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PATH=$PATH:/sbin:/usr/sbin
for run in "-t ext2 -O dir_index:held" "-t ext4 -O metadata_csum:held" "-t ext2 -O ^dir_index:held" \
           "-t ext4 -O metadata_csum:"; do
  options=${run%:*}
  held=${run##*:}
  image=$work/volume.img
  rm -f "$image"
  truncate -s 256M "$image"
  mke2fs -q -F $options "$image"
  debugfs -w -R "mkdir d" "$image" >/dev/null 2>&1
  printf '%s: ' "$options"
  "$tool" "$image" /d "$count" $held
  e2fsck -fn "$image" >/dev/null 2>&1 && echo "  e2fsck -fn clean" || echo "  e2fsck -fn FOUND ERRORS"
done
