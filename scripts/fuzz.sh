#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/targets/ with clang (libFuzzer, address and
# undefined-behaviour sanitizers) into build-fuzz/ and runs each for SECONDS
# (default 60) from the seeds fuzz/make_seeds.sh makes, FUZZ_JOBS targets at
# a time (default: one per processor). Prints per target its executions per
# second, coverage, crashes and peak memory. An input that crashed, hung, ran
# out of memory or tripped a sanitizer is written to fuzz/regressions/TARGET/,
# which the ordinary suite replays. Exits 1 when any target failed.
# usage: fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-$(nproc)}
build=build-fuzz
export CCACHE_BASEDIR="$root"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELKIT_FUZZ=ON > /dev/null
fi
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target fuzz_targets > "$build/build.log" 2>&1 ||
  { tail -40 "$build/build.log"; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in fuzz/targets/*.cpp; do targets+=("$(basename "$t" .cpp)"); done
fi
# libFuzzer's sanitizer runtime takes its own allocations back through the
# program's operator delete (free): not a mismatch of the program's.
export ASAN_OPTIONS="alloc_dealloc_mismatch=0:detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

rm -rf "$build/seeds"
bash fuzz/make_seeds.sh "$build/seeds" "$root/$build/fuzz"

# Image starts and streams may pass libFuzzer's default length (1 MiB).
max_len() { case $1 in *_mount|*_restore) echo 2097152 ;; *) echo 1048576 ;; esac; }

# The mount targets read a whole image per input; the others, a few bytes.
goal() { case $1 in *_mount) echo 100 ;; *) echo 1000 ;; esac; }

# Why a target may run below its goal: the program's own work per input,
# which the harness cannot cut (it keeps its volume, buffers and input
# storage across runs and clears only what a run wrote).
why_slow() {
  case $1 in
    *_mount) echo 'each input is a whole volume image, mounted and walked' ;;
    *_restore) echo 'each input is a whole save stream (the seeds 70-800 KB), each one restored onto a 4 MiB volume; the sanitizers check every byte moved' ;;
    backup_set) echo 'each input is a set of backup files, read through a new set, byte stream and zlib state' ;;
    *) echo 'slow inputs' ;;
  esac
}

run_target() {
  local t=$1 corpus="$build/corpus/$1" log="$build/logs/$1.log"
  mkdir -p "$corpus" "$build/logs" "fuzz/regressions/$t"
  # A fatal stop comes back to the target through its exit hook and leaves
  # what the stopped pass had allocated: leaks are not this run's concern,
  # the memory limit still catches growth.
  local status=0
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -detect_leaks=0 -max_len="$(max_len "$t")" -print_final_stats=1 -close_fd_mask=1 \
    -artifact_prefix="fuzz/regressions/$t/" "$corpus" "$build/seeds/$t" > "$log" 2>&1 || status=$?
  local execs rate cov rss
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -a -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  local verdict="no crash"
  if [ $status -ne 0 ]; then
    verdict="FAILED (status $status): $(grep -m1 -E '^==[0-9]+==ERROR|SUMMARY|ALARM|out-of-memory|deadly signal' "$log" || echo 'see log')"
  fi
  local note=""
  if [ -n "$rate" ] && [ "$rate" -lt "$(goal "$t")" ]; then
    note=" (below $(goal "$t")/s: $(why_slow "$t"))"
  fi
  printf '%-12s %6s exec/s%s, %s execs, coverage %s, rss %s MB, %s; log %s\n' \
    "$t" "${rate:-?}" "$note" "${execs:-?}" "${cov:-?}" "${rss:-?}" "$verdict" "$log"
  return $status
}

failed=0
pids=()
names=()
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=($!)
  names+=("$t")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
