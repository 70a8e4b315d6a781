#!/usr/bin/env bash
# Times the file chooser over a host directory of COUNT empty files
# (100,000 by default) made in a temporary directory (bench_file_chooser):
# opening, Page Down to the end, a typed name and a typed pattern; beside
# it the run's seconds and peak memory, and as a yardstick ls -lU, which
# reads the directory and each file's status as the chooser does.
#   bash bench/file_chooser.sh build/tests/bench_file_chooser [count]
set -euo pipefail
tool=$(readlink -f "${1:?usage: file_chooser.sh BENCH_TOOL [COUNT]}")
count=${2:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
(cd "$work/files" && seq -f "file%06g.img" 0 $((count - 1)) | xargs touch)

. "$(dirname "$0")/measure.sh"

read -r seconds peak < <(measure "$tool" "$work/files" "file$(printf %06d $((count / 2))).img" "*5.img")
cat "$work/run.out"
printf 'whole run: %s s, peak %s KiB\n' "$seconds" "$peak"
read -r ls_seconds ls_peak < <(measure ls -lU "$work/files")
printf 'ls -lU of the directory: %s s\n' "$ls_seconds"
