#!/bin/bash
# explore_copy.sh -- speed of ecp: one file of MIB MiB copied out of a FAT32
# image made by mkfs.fat, by the program's exploration and by mcopy, each
# into a scratch directory; the copies are compared with the source.
#
# usage: bench/explore_copy.sh [PROGRAM] [MIB]
#   PROGRAM  the built program (default: build/tarvelkt)
#   MIB      size of the file in MiB (default: 1024)
# Needs mkfs.fat, mtools and GNU time (/usr/bin/time).
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
mib=${2:-1024}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$PATH:/sbin:/usr/sbin
export MTOOLS_SKIP_CHECK=1

mkfs.fat -F 32 -C "$work/fat.img" $(( (mib + 64) * 1024 )) > /dev/null
head -c $((mib * 1048576)) /dev/urandom > "$work/source.bin"
mcopy -i "$work/fat.img" "$work/source.bin" ::/SOURCE.BIN
mkdir "$work/out" "$work/mout"
cat > "$work/copy.txt" <<SCRIPT
ecp -asc /SOURCE.BIN $work/out
SCRIPT
cat > "$work/copy.opt" <<OPT
raw_file=$work/fat.img
explore_script=$work/copy.txt
quit=yes
OPT

. "$(dirname "$0")/measure.sh"

read -r seconds peak < <(measure "$program" -cui -term no -e -f "$work/copy.opt")
cmp -s "$work/source.bin" "$work/out/SOURCE.BIN" || { echo "ecp copy differs" >&2; exit 1; }
read -r m_seconds m_peak < <(measure mcopy -i "$work/fat.img" ::/SOURCE.BIN "$work/mout/")
cmp -s "$work/source.bin" "$work/mout/SOURCE.BIN" || { echo "mcopy copy differs" >&2; exit 1; }

printf '%-28s %10s %12s\n' "run" "seconds" "peak KiB"
printf '%-28s %10s %12s\n' "ecp ($mib MiB)" "$seconds" "$peak"
printf '%-28s %10s %12s\n' "mcopy ($mib MiB)" "$m_seconds" "$m_peak"
