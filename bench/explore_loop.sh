#!/bin/bash
# explore_loop.sh -- speed of the explore language: a start-up script that
# runs a goto loop of PASSES passes, each with a set from expr and an if,
# over a FAT image made by mkfs.fat; beside it the same loop in bash, as a
# yardstick for an interpreter of one line at a time.
#
# usage: bench/explore_loop.sh [PROGRAM] [PASSES]
#   PROGRAM  the built program (default: build/tarvelkt)
#   PASSES   passes of the loop (default: 100000)
# Needs mkfs.fat and GNU time (/usr/bin/time).
set -euo pipefail

program=$(readlink -f "${1:-build/tarvelkt}")
passes=${2:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$PATH:/sbin:/usr/sbin

mkfs.fat -C "$work/fat.img" 16384 > /dev/null
cat > "$work/loop.txt" <<SCRIPT
set N=0
:loop
set N<expr %N% + 1
if %N% < $passes goto loop
echo passes %N%
SCRIPT
cat > "$work/loop.opt" <<OPT
raw_file=$work/fat.img
explore_script=$work/loop.txt
quit=yes
OPT

. "$(dirname "$0")/measure.sh"

read -r seconds peak < <(measure "$program" -cui -term no -e -f "$work/loop.opt")
grep -q "passes $passes" "$work/run.out" || { echo "the loop did not end as expected" >&2; exit 1; }
read -r bash_seconds bash_peak < <(measure bash -c \
    "n=0; while :; do n=\$((n + 1)); if [ \$n -ge $passes ]; then break; fi; done")

printf '%-28s %10s %12s\n' "run" "seconds" "peak KiB"
printf '%-28s %10s %12s\n' "explore loop ($passes passes)" "$seconds" "$peak"
printf '%-28s %10s %12s\n' "bash loop ($passes passes)" "$bash_seconds" "$bash_peak"
