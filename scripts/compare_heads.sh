#!/usr/bin/env bash
# Saves and restores the same filesystem images with the program built from
# two revisions and compares every backup file and every restored image
# byte for byte: a change meant to keep the output must keep it.
#
#   bash scripts/compare_heads.sh [OLD [NEW]]
#
# OLD defaults to the merge-base of main and HEAD, NEW to HEAD; "worktree"
# names this checkout as it stands, built in build/. Each revision is built
# once (program only) under $TARVELKIT_HEADS (default /tmp/tarvelkit-heads)
# and the program is kept there, keyed by its commit. JOBS (default 3)
# sets the build's parallelism; KEEP=1 keeps the work files.
#
# The images are made by Debian's tools: FAT16 and FAT32 (mkfs.fat, mcopy),
# NTFS (mkntfs, ntfscp), ext4 (mke2fs -d) and an MBR disk (sfdisk) with a
# FAT16 partition. Each is saved at levels 0 and 6 into sets split in files
# of 1 MB, and each set is restored into a new raw file. The backup header
# holds no date, so nothing is masked. Runs are fenced as the tests fence
# them: a private /dev with null, zero, urandom and tty, an empty
# /sys/block and /proc/partitions, so the machine's disks are not there.
# Needs root, or user namespaces.
set -euo pipefail
shopt -s nullglob
here="$(cd "$(dirname "$0")/.." && pwd)"
export PATH="$PATH:/sbin:/usr/sbin"
heads="${TARVELKIT_HEADS:-/tmp/tarvelkit-heads}"
jobs="${JOBS:-3}"
old="${1:-$(git -C "$here" merge-base main HEAD)}"
new="${2:-HEAD}"

for tool in mkfs.fat mcopy mkntfs ntfscp mke2fs sfdisk unshare cmp; do
  command -v "$tool" > /dev/null || { echo "compare_heads.sh: $tool missing" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-compare.XXXXXX")"
# KEEP=1 leaves the images, sets and outputs there for a look.
if [ "${KEEP:-0}" = 1 ]; then
  echo "work files kept in $work"
else
  trap 'rm -rf --one-file-system "$work"' EXIT
fi

# Prints the path of the program built from revision $1.
build_program() {
  if [ "$1" = worktree ]; then
    # A copy, so that a build during the run cannot change the program.
    (cd "$here" && cmake --build build -j "$jobs" --target tarvelkt > /dev/null) || return 1
    cp "$here/build/tarvelkt" "$work/tarvelkt-worktree"
    echo "$work/tarvelkt-worktree"
    return
  fi
  local commit
  commit="$(git -C "$here" rev-parse --verify "$1^{commit}")" || return 1
  local place="$heads/$commit"
  if [ ! -x "$place/tarvelkt" ]; then
    mkdir -p "$heads"
    rm -rf "$place.src" "$place.build"
    git -C "$here" worktree add --detach -q "$place.src" "$commit"
    local built=0
    (CCACHE_BASEDIR="$place.src" cmake -S "$place.src" -B "$place.build" \
       -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$place.log" 2>&1 &&
     CCACHE_BASEDIR="$place.src" cmake --build "$place.build" -j "$jobs" --target tarvelkt \
       >> "$place.log" 2>&1) || built=$?
    if [ "$built" = 0 ]; then
      mkdir -p "$place"
      cp "$place.build/tarvelkt" "$place/tarvelkt"
    fi
    git -C "$here" worktree remove --force "$place.src"
    rm -rf "$place.build"
    [ "$built" = 0 ] || { echo "compare_heads.sh: build of $1 failed, see $place.log" >&2; return 1; }
  fi
  echo "$place/tarvelkt"
}


# Runs the program $1 with "-cui" and the rest of the arguments inside its
# fence, standard input closed; its output goes to the file $OUTPUT.
run_fenced() {
  local fence=(unshare --mount --propagation private)
  [ "$(id -u)" = 0 ] || fence=(unshare --map-root-user --mount --propagation private)
  "${fence[@]}" bash -c '
    set -e
    host="$1"; shift
    mkdir -p "$host"
    mount --bind /dev "$host"
    mount -t tmpfs -o mode=755 tmpfs /dev
    for node in null zero urandom tty; do
      touch "/dev/$node"
      mount --bind "$host/$node" "/dev/$node"
    done
    umount -l "$host"
    mount -t tmpfs -o mode=755 tmpfs /sys/block
    : > /dev/.partitions
    mount --bind /dev/.partitions /proc/partitions
    rm /dev/.partitions
    exec env LANG=C LC_ALL= LC_CTYPE= DISPLAY= "$@"
  ' fence "$work/hostdev" "$1" -cui -term no "${@:2}" < /dev/null > "$OUTPUT" 2>&1
}

# Images.

# One tree of files for every image: text that compresses well, random
# bytes that do not, sizes that end inside a cluster.
make_tree() {  # directory
  /usr/bin/python3 - "$1" <<'PYTHON'
import os, random, sys
root = sys.argv[1]
os.makedirs(root + "/docs")
os.makedirs(root + "/data/deep")
with open(root + "/docs/notes.txt", "w") as f:
    for i in range(20000):
        f.write("line %d of a text that compresses well, %d\n" % (i, i * 7))
with open(root + "/docs/small.txt", "w") as f:
    f.write("three\nshort\nlines\n")
for i in range(1, 6):
    with open(root + "/data/file%d.bin" % i, "wb") as f:
        f.write(random.Random(i).randbytes(i * 700000 + i * 4099))
with open(root + "/data/deep/odd.bin", "wb") as f:
    f.write(random.Random(9).randbytes(12345))
PYTHON
}

make_fat() {  # image bits sizeMiB
  local tree="$work/tree"
  truncate -s "$3M" "$1"
  if [ "$2" = 32 ]; then mkfs.fat -F 32 -s 1 "$1" > /dev/null; else mkfs.fat -F 16 "$1" > /dev/null; fi
  MTOOLS_SKIP_CHECK=1 mcopy -s -i "$1" "$tree/docs" "$tree/data" ::/
  # A hole in the used clusters.
  MTOOLS_SKIP_CHECK=1 mdel -i "$1" ::/data/file2.bin
}

make_ntfs() {  # image
  local tree="$work/tree"
  truncate -s 48M "$1"
  mkntfs -F -f -Q "$1" > /dev/null 2>&1
  for f in "$tree"/docs/* "$tree"/data/*.bin; do
    ntfscp -f "$1" "$f" "$(basename "$f")" > /dev/null 2>&1
  done
}

make_ext4() {  # image
  local tree="$work/tree"
  mke2fs -q -F -t ext4 -d "$tree" "$1" 48M
}

make_mbr_disk() {  # image
  local tree="$work/tree"
  truncate -s 40M "$1"
  printf 'label: dos\nstart=2048, size=65536, type=6\n' | sfdisk -q "$1"
  mkfs.fat -F 16 --offset 2048 "$1" 32768 > /dev/null 2>&1   # KiB
  MTOOLS_SKIP_CHECK=1 mcopy -s -i "$1@@1M" "$tree/docs" "$tree/data" ::/
}

# Saves and restores every case with program $1 into directory $2.
# A case: name, image, options of the save.
CASES=(
  "fat16|fat16.img|filesystem=fat16"
  "fat32|fat32.img|filesystem=fat32"
  "ntfs|ntfs.img|filesystem=ntfs"
  "ext4|ext4.img|filesystem=ext2"
  "mbr-disk|disk.img|filesystem=no"
  "mbr-table|disk.img|filesystem=MBR"
  "mbr-partition|disk.img|main_part=1
filesystem=fat16"
)

run_cases() {
  local program="$1" out="$2" status=0
  mkdir -p "$out"
  for entry in "${CASES[@]}"; do
    local name="${entry%%|*}" rest="${entry#*|}"
    local image="$work/images/${rest%%|*}" options="${rest#*|}"
    for level in 0 6; do
      local dir="$out/$name-$level"
      mkdir -p "$dir/set"
      printf 'raw_file=%s\n%s\nfile=%s\nautomatic_naming=yes\nmax_size=1\ndef_level=%s\nquit=yes\n' \
        "$image" "$options" "$dir/set/bk.000" "$level" > "$dir/save.opt"
      local saved=0
      OUTPUT="$dir/save.out" run_fenced "$program" -s -f "$dir/save.opt" || saved=$?
      echo "$saved" > "$dir/save.status"
      printf 'file=%s\nautomatic_naming=yes\nnew_raw_file=%s\nquit=yes\n' \
        "$dir/set/bk.000" "$dir/restored.img" > "$dir/restore.opt"
      local restored=0
      OUTPUT="$dir/restore.out" run_fenced "$program" -r -f "$dir/restore.opt" || restored=$?
      echo "$restored" > "$dir/restore.status"
      if [ "$saved" != 0 ] || [ "$restored" != 0 ]; then
        echo "  $name level $level: save $saved, restore $restored (see $dir)" >&2
        status=1
      fi
    done
  done
  return $status
}

old_program="$(build_program "$old")"
new_program="$(build_program "$new")"
echo "old: $old ($old_program)"
echo "new: $new ($new_program)"

mkdir -p "$work/images"
make_tree "$work/tree"
make_fat "$work/images/fat16.img" 16 32
make_fat "$work/images/fat32.img" 32 48
make_ntfs "$work/images/ntfs.img"
make_ext4 "$work/images/ext4.img"
make_mbr_disk "$work/images/disk.img"
(cd "$work/images" && sha256sum ./*.img > "$work/images.sha256")

ran=0
run_cases "$old_program" "$work/old" || ran=1
run_cases "$new_program" "$work/new" || ran=1
# The images saved are left as they were.
(cd "$work/images" && sha256sum --quiet -c "$work/images.sha256") || ran=1

different=0
for dir in "$work"/old/*/; do
  name="$(basename "$dir")"
  other="$work/new/$name"
  files=0
  for file in "$dir"set/* "$dir"restored.img "$dir"save.status "$dir"restore.status; do
    [ -e "$file" ] || continue
    relative="${file#"$dir"}"
    files=$((files + 1))
    if ! cmp -s "$file" "$other/$relative"; then
      echo "DIFFERENT: $name/$relative"
      different=1
    fi
  done
  for file in "$other"/set/*; do
    # A set that only one program wrote is a difference too.
    [ -e "$dir/set/$(basename "$file")" ] || { echo "DIFFERENT: $name/set/$(basename "$file") only in new"; different=1; }
  done
  echo "$name: $(ls "$dir"set | wc -l) backup files and the restored image compared ($files files)"
done
if [ "$different" = 0 ] && [ "$ran" = 0 ]; then
  echo "compare_heads.sh: identical"
  exit 0
fi
[ "$ran" = 0 ] || echo "compare_heads.sh: some runs failed" >&2
[ "$different" = 0 ] || echo "compare_heads.sh: outputs differ" >&2
exit 1
