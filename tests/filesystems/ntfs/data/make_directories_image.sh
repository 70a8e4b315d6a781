#!/usr/bin/env bash
# Makes directories.img.xz: an mkntfs volume filled through an ntfs-3g
# mount (ntfscp cannot make directories, links or streams), so the tests
# read what another NTFS implementation wrote without needing FUSE
# themselves. Run as root, from anywhere; rewrites the packed image here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'mountpoint -q "$work/m" && umount "$work/m"; rm -rf "$work"' EXIT
image=$work/directories.img
truncate -s 16M "$image"
mkntfs -F -f -Q -q -s 512 -c 4096 -L Dirs "$image" >/dev/null 2>&1
mkdir "$work/m"
ntfs-3g -o streams_interface=xattr "$image" "$work/m"
m=$work/m

mkdir -p "$m/deep/one/two/three/four/five"
printf 'at the bottom\n' > "$m/deep/one/two/three/four/five/leaf.txt"
printf 'one level down\n' > "$m/deep/one/note.txt"

# Enough names that the index needs INDX records.
mkdir "$m/big"
for i in $(seq 1 300); do
  printf 'file %d\n' "$i" > "$m/big/file-$(printf %03d "$i").txt"
done
head -c 20000 /dev/urandom > "$m/big/random.bin"

# ntfs-3g writes POSIX names: two that differ by case only, one alone.
mkdir "$m/case"
printf 'upper\n' > "$m/case/Name.txt"
printf 'lower\n' > "$m/case/name.txt"
printf 'single\n' > "$m/case/Single.TXT"

# Hard links, in one directory and across two.
mkdir "$m/links" "$m/links/other"
printf 'linked\n' > "$m/links/first.txt"
ln "$m/links/first.txt" "$m/links/second.txt"
ln "$m/links/first.txt" "$m/links/other/third.txt"

printf 'hello' > "$m/small.txt"
printf 'main stream\n' > "$m/streams.txt"
printf 'a long-named file\n' > "$m/LongFileName.txt"
python3 - "$m" <<'PY'
import os, sys
m = sys.argv[1]
os.setxattr(m + "/streams.txt", "user.x", b"named stream x\n")
os.setxattr(m + "/streams.txt", "user.second", os.urandom(3000))
# A Win32 name with its DOS twin.
os.setxattr(m + "/LongFileName.txt", "system.ntfs_dos_name", b"LONGFI~1.TXT")
PY
umount "$m"
ntfsfix -n "$image" >/dev/null
xz -9 -c "$image" > "$here/directories.img.xz"
echo "wrote $here/directories.img.xz"
