#!/usr/bin/env bash
# Makes the seed inputs of every fuzz target under OUT/TARGET/: small real
# images made by Debian's tools (mkfs.fat, mke2fs, mkntfs, sfdisk, sgdisk),
# backup sets and hives written by the independent writers beside the tests,
# and a few option texts. Nothing here touches a device: image files only.
# A target with committed seeds (fuzz/seeds/TARGET/) gets those too. Given
# the folder of the built targets, the restore targets' seeds are the save
# streams the program's own streams write of the images.
# usage: make_seeds.sh OUT [TARGETS_DIR]
set -uo pipefail
out=$1
bin=${2:-}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="/usr/sbin:/sbin:$PATH"
mkdir -p "$out"
for t in "$here"/targets/*.cpp; do mkdir -p "$out/$(basename "$t" .cpp)"; done
for d in "$here"/seeds/*/; do
  [ -d "$d" ] && cp "$d"* "$out/$(basename "$d")/" 2>/dev/null
done
quiet() { "$@" > /dev/null 2>&1; }
# The start of an image up to its last non-zero 4 KiB block (leaving out
# the last sector, NTFS's boot-sector copy): the mount targets see the rest
# as zeros.
prefix() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
end = len(data[:-512].rstrip(b"\0"))
sys.stdout.buffer.write(data[:(end + 4095) // 4096 * 4096])
PY
}

# A little tree to copy into the images: directories, long names, a file of
# a few clusters.
tree="$work/tree"
mkdir -p "$tree/Docs/Sub folder" "$tree/empty"
printf 'hello\n' > "$tree/readme.txt"
head -c 20000 /dev/urandom > "$tree/Docs/data.bin"
printf 'x%.0s' $(seq 300) > "$tree/Docs/Sub folder/A file with a long name.txt"

# FAT12 and FAT16 (a FAT32 volume needs 65525 clusters: too large a seed;
# the target tries the FAT32 driver on every input all the same).
for spec in "12 1024 -s 1" "16 4096 -s 1"; do
  set -- $spec
  img="$work/fat$1.img"
  if quiet mkfs.fat -F "$1" $3 $4 --invariant -C "$img" "$2"; then
    quiet mcopy -s -i "$img" "$tree"/* ::/
    prefix "$img" > "$out/fat_mount/fat$1"
    # The first sectors of a drive image, after their file size.
    { python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('<Q', $2*1024))";
      head -c 32768 "$img"; } > "$out/raw_image/fat$1"
  fi
done

# ext2 without extents, ext4 with extents and an htree directory.
if command -v mke2fs > /dev/null; then
  mkdir -p "$tree/many"
  for i in $(seq 120); do printf '%s' "$i" > "$tree/many/file number $i"; done
  quiet mke2fs -F -q -t ext2 -b 1024 -O none,filetype -N 256 -E root_owner=0:0 -d "$tree" "$work/ext2.img" 1024 &&
    prefix "$work/ext2.img" > "$out/ext2_mount/ext2"
  quiet mke2fs -F -q -t ext4 -b 1024 -O none,filetype,extent,dir_index,flex_bg,sparse_super,huge_file,extra_isize,metadata_csum \
    -E root_owner=0:0 -N 256 -d "$tree" "$work/ext4.img" 2048 &&
    prefix "$work/ext4.img" > "$out/ext2_mount/ext4"
  rm -rf "$tree/many"
fi

# NTFS: the smallest volume mkntfs makes, with a file and a directory.
if command -v mkntfs > /dev/null; then
  truncate -s 2M "$work/ntfs.img"
  if quiet mkntfs -F -f -Q -s 512 -c 512 "$work/ntfs.img"; then
    quiet ntfscp "$work/ntfs.img" "$tree/readme.txt" readme.txt
    quiet ntfscp "$work/ntfs.img" "$tree/Docs/data.bin" data.bin
    prefix "$work/ntfs.img" > "$out/ntfs_mount/ntfs"
  fi
fi

# Partition tables: an MBR with an extended chain kept within the first
# sectors, and a GPT. Each input is the disk's sector count, then its first
# 128 sectors.
sized() { python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('<I', $2))"; head -c 65536 "$1"; }
truncate -s 4M "$work/mbr.img"
printf 'label: dos\nstart=2048, size=2048, type=83\nstart=8, size=2000, type=5\nstart=16, size=100, type=83\nstart=200, size=100, type=7\n' |
  quiet sfdisk --no-reread --no-tell-kernel "$work/mbr.img" && sized "$work/mbr.img" 8192 > "$out/partitions/mbr"
truncate -s 4M "$work/gpt.img"
quiet sgdisk -n 1:2048:4095 -t 1:0700 -n 2:4096:6143 -t 2:8300 "$work/gpt.img" &&
  sized "$work/gpt.img" 8192 > "$out/partitions/gpt"

# Backup sets by the independent writer: plain and zlib, cut in files.
if [ -f "$work/fat12.img" ]; then
  split_set() {  # BASE: the fuzz input of a set's files
    python3 - "$@" <<'PY'
import glob, struct, sys
files = sorted(glob.glob(sys.argv[1] + ".[0-9][0-9][0-9]"))[:4]
data = [open(f, "rb").read() for f in files]
sys.stdout.buffer.write(bytes([len(data) - 1]) + b"".join(struct.pack("<I", len(d)) for d in data) + b"".join(data))
PY
  }
  head -c 65536 "$work/fat12.img" > "$work/element"
  w="$root/tests/imaging/backup/backup_set.py"
  quiet python3 "$w" write "$work/plain" "$work/element" --max 30000 --type 0 &&
    split_set "$work/plain" > "$out/backup_set/plain"
  quiet python3 "$w" write "$work/zip" "$work/element" --max 12000 --type 1 --zlib 6 &&
    split_set "$work/zip" > "$out/backup_set/zlib"
  for f in "$work/plain.000" "$work/zip.000"; do
    [ -f "$f" ] || continue
    { head -c 124 "$f"; python3 -c "import struct,sys,os; sys.stdout.buffer.write(struct.pack('<Q', os.path.getsize('$f')))"; } \
      > "$out/header/$(basename "$f")"
  done
fi

# Hives by the independent writer: every subkey list kind.
o="$root/tests/program/registry/hive_oracle.py"
for list in lf lh li ri; do
  cat > "$work/hive.json" <<JSON
{"root": {"name": "ROOT", "values": [{"name": "BootExecute", "type": 7, "text": "autocheck"}],
 "subkeys": [{"name": "ControlSet001", "list": "$list", "ri_split": [1],
   "subkeys": [{"name": "Control", "subkeys": [{"name": "Session Manager",
     "values": [{"name": "", "type": 4, "hex": "01000000"}, {"name": "Big", "type": 3, "hex": "$(printf 'ab%.0s' $(seq 40))"}]}]},
     {"name": "Enum"}]},
  {"name": "Select", "values": [{"name": "Current", "type": 4, "hex": "01000000"}]}]}}
JSON
  quiet python3 "$o" build "$work/hive.json" "$out/hive/$list"
done

# Save streams of the images, written by the targets' own save streams.
if [ -n "$bin" ]; then
  save_seed() {  # TARGET IMAGE OUT [BITS]
    [ -f "$2" ] && [ -x "$bin/fuzz_$1" ] || return 0
    TARVELKIT_SEED_IMAGE="$2" TARVELKIT_SEED_OUT="$work/stream" TARVELKIT_SEED_BITS="${4:-}" \
      "$bin/fuzz_$1" > /dev/null 2>&1 || return 0
    { [ -n "${4:-}" ] && printf "\\$(printf '%03o' $(( $4 == 12 ? 0 : ($4 == 16 ? 1 : 2) )))"; cat "$work/stream"; } > "$3"
  }
  save_seed fat_restore "$work/fat12.img" "$out/fat_restore/fat12" 12
  # The FAT12 stream as the one file of a backup of a raw drive file of
  # 2048 sectors, plain and compressed, explored with four reads.
  if [ -s "$out/fat_restore/fat12" ]; then
    for level in 0 6; do
      python3 - "$out/fat_restore/fat12" "$level" > "$out/backup_explore/fat12-$level" <<'PY'
import struct, sys, zlib
stream = open(sys.argv[1], "rb").read()[1:]
level = int(sys.argv[2])
data = zlib.compress(stream, level) if level else stream
record = bytearray(struct.pack("<QQI", 0, 0, 0))
struct.pack_into("<I", record, 16, zlib.crc32(bytes(record)))
header = bytearray(104)
struct.pack_into("<HHBI", header, 0, 0xAA55, 2, 1, zlib.crc32(data))
struct.pack_into("<BBBB", header, 13, 1 if level else 0, 4, 1, 6)
struct.pack_into("<I", header, 29, len(data))
struct.pack_into("<QQQQH", header, 34, 255, 0, 63, 2048, 512)
struct.pack_into("<Q", header, 94, 2048)
struct.pack_into("<H", header, 102, 0xAA55)
struct.pack_into("<I", header, 9, zlib.crc32(bytes(header)))
reads = b"".join(struct.pack("<IB", s, c) for s, c in ((0, 3), (40, 15), (2047, 0), (700, 7)))
file = bytes(header) + bytes(record) + data
sys.stdout.buffer.write(b"\0" + reads + struct.pack("<I", len(file)) + file)
PY
    done
  fi
  save_seed fat_restore "$work/fat16.img" "$out/fat_restore/fat16" 16
  save_seed ntfs_restore "$work/ntfs.img" "$out/ntfs_restore/ntfs"
  # ext2: each stream restored onto its own description (0) and adapted
  # to a larger volume (1).
  for fs in ext2 ext4; do
    save_seed ext2_restore "$work/$fs.img" "$work/$fs.stream"
    [ -s "$work/$fs.stream" ] || continue
    for mode in 0 1; do
      { printf "\\00$mode"; cat "$work/$fs.stream"; } > "$out/ext2_restore/$fs-$mode"
    done
  done
fi

# Option texts and command lines (first byte even: text, odd: command line).
printf '\0max_size=650 Mo\ngmt=-3h30\nbeep=yes\nmount=3: 2/4,7\ndisk=1\r\nmain_part=2\n; comment\nfile=%%HOME%%/backup\n' > "$out/options/text"
printf '\0dest_new_raw_file=/tmp/raw.img\ntest_disk_size=yes\nlanguage=fr\n' > "$out/options/text2"
printf '\1-d=0\n-p=1\n-s\n-nocrc\n' > "$out/options/line"
printf '\1-h\n' > "$out/options/help"
# Explore lines typed at the prompt.
printf 'set a=1\nexpr b=%%a%%+2*3\necho %%b%%\nif %%b%%==7 echo seven\ndir /\ncat /readme.txt\n' > "$out/script/variables"
printf 'func f\necho in f %%1\nreturn\nend\nfcall f one\nlabel top\nexpr n=%%n%%+1\nif %%n%% lt 3 goto top\n' > "$out/script/control"
printf 'cd /Documents\nmkdir New\ncp /readme.txt New/copy.txt\nrm New/copy.txt\nsdir /home/user\nscat /home/user/notes.txt\nscall /home/user/loop.tks\nonerror continue\n' > "$out/script/files"
exit 0
