#!/usr/bin/env bash
# The disk image of the Windows device tests, made and judged on the Linux
# side with Debian's tools: "make DIR" writes DIR/disk.img (an MBR by
# sfdisk, one FAT partition at 1 MiB made by mkfs.fat) and DIR/fresh.img
# (another FAT filesystem of the partition's size, for the test to write
# through the partition); "judge DIR" checks, once the test has written
# (DIR/written), that the partition's range is fresh.img byte for byte and
# that fsck.fat finds it clean. Image files only.
set -euo pipefail
PATH="$PATH:/usr/sbin:/sbin"
dir=$2
first=2048
count=16384
case $1 in
  make)
    rm -rf "$dir"
    mkdir -p "$dir"
    truncate -s 16M "$dir/disk.img"
    printf 'label: dos\nstart=%s, size=%s, type=c\n' "$first" "$count" | sfdisk -q "$dir/disk.img"
    truncate -s $((count * 512)) "$dir/part.img"
    mkfs.fat -n ORIGINAL -i 11111111 "$dir/part.img" > /dev/null
    dd if="$dir/part.img" of="$dir/disk.img" bs=512 seek="$first" conv=notrunc status=none
    rm "$dir/part.img"
    truncate -s $((count * 512)) "$dir/fresh.img"
    mkfs.fat -n WRITTEN -i 22222222 "$dir/fresh.img" > /dev/null
    ;;
  judge)
    # Nothing to judge when the writing test did not run.
    [ -f "$dir/written" ] || exit 77
    dd if="$dir/disk.img" of="$dir/range.img" bs=512 skip="$first" count="$count" status=none
    cmp "$dir/range.img" "$dir/fresh.img"
    fsck.fat -n "$dir/range.img"
    ;;
  *)
    echo "usage: disk_fixture.sh make|judge DIR" >&2
    exit 2
    ;;
esac
