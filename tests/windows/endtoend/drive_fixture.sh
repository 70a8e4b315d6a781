#!/usr/bin/env bash
# The files of the Windows end-to-end tests, made and judged on the Linux
# side with Debian's tools. "make DIR PREFIX" writes DIR/element.img (the
# raw element saved onto a drive), DIR/fat.img (a FAT16 filesystem made by
# mkfs.fat and filled by mcopy from DIR/files) and DIR/d, which becomes
# drive D: of the Wine prefix PREFIX (its dosdevices link; refused when D:
# is taken). "judge DIR PREFIX" removes the link and, once the tests have
# written, reads the set DIR/d/bk.* back with the independent reader of
# backup sets (when DIR/d/set-written says it was written) and compares
# the tree copied out of the image to DIR/d/out with DIR/files (when
# DIR/d/copied says so). Image files only.
set -euo pipefail
PATH="$PATH:/usr/sbin:/sbin"
dir=$2
link=${3:?usage: drive_fixture.sh make|judge DIR PREFIX}/dosdevices/d:
here=$(cd "$(dirname "$0")" && pwd)
case $1 in
  make)
    if [ -e "$link" ] || [ -L "$link" ]; then
      [ "$(readlink "$link")" = "$dir/d" ] || { echo "D: is in use in the prefix" >&2; exit 1; }
    fi
    rm -rf "$dir"
    mkdir -p "$dir/d" "$dir/files/TREE/Deep directory name"
    : > "$dir/d/fixture-drive"
    ln -sfn "$dir/d" "$link"
    # Half random, half text: the compressed set still spans several
    # files of 1 MiB.
    python3 - "$dir/element.img" <<'PYTHON'
import random, sys
random.seed(7)
noise = bytes(random.getrandbits(8) for _ in range(3 * 1024 * 1024))
text = b"".join(b"line %08d of the element\n" % i for i in range(60000))
data = noise + text
data += bytes(-len(data) % 512)
open(sys.argv[1], "wb").write(data)
PYTHON
    printf 'readme\n' > "$dir/files/README.TXT"
    printf 'long name text\n' > "$dir/files/TREE/Long file name.txt"
    head -c 200000 "$dir/element.img" > "$dir/files/TREE/Deep directory name/BIG.BIN"
    truncate -s 16M "$dir/fat.img"
    mkfs.fat -F 16 -n EXPLORED "$dir/fat.img" > /dev/null
    mcopy -s -i "$dir/fat.img" "$dir/files/README.TXT" "$dir/files/TREE" ::/
    ;;
  judge)
    [ "$(readlink "$link")" = "$dir/d" ] && rm -f "$link"
    judged=0
    if [ -f "$dir/d/set-written" ]; then
      python3 "$here/../../imaging/backup/backup_set.py" check "$dir/d/bk" "$dir/element.img" \
        --max 1048576 --zlib
      [ -f "$dir/d/bk.002" ]
      judged=1
    fi
    if [ -f "$dir/d/copied" ]; then
      diff -r "$dir/files/TREE" "$dir/d/out"
      judged=1
    fi
    # Nothing to judge when the writing tests did not run.
    [ "$judged" = 1 ] || exit 77
    ;;
  *)
    echo "usage: drive_fixture.sh make|judge DIR PREFIX" >&2
    exit 2
    ;;
esac
