#!/usr/bin/env bash
# Builds the program and its tests and runs every test; then runs the tests
# of the lower layers again built with the sanitizers, each fuzz target for
# a short while, the Linux i386 program with its share of the tests, and
# the Windows x86-64 and i686 programs with their tests under Wine. This is
# what CI runs (.ci/run). Each phase prints its wall and processor times, so
# that a run's output shows where its time went; a table of every phase
# ends the run. A phase that fails fails the run; the phases after it still
# run, except those that need what it built.
#   bash scripts/test.sh              every phase, in the order below
#   bash scripts/test.sh linux        the Linux x86-64 phases: build ctest sanitize fuzz
#   bash scripts/test.sh i386         the Linux i386 phases: build-i386 ctest-i386
#   bash scripts/test.sh windows      the Windows phases: win64 win32
#   bash scripts/test.sh PHASE...     the phases named, alone (ctest and ctest-i386
#                                     run the tests of a build made before)
# win64 and win32 each make their build's Wine prefix, build and run its
# tests (printed as win64-prefix, win64-build, win64-ctest); when both run,
# win32's prefix and build are made while win64's tests run.
set -euo pipefail
cd "$(dirname "$0")/.."
# The oracles run on Debian's python3, which sees the Debian python packages
# the tests use (pexpect).
export PATH="/usr/bin:$PATH"

all_phases=(build ctest sanitize fuzz build-i386 ctest-i386 win64 win32)
usage="usage: bash scripts/test.sh [linux | i386 | windows | all | PHASE...]
  phases: ${all_phases[*]}"
phases=()
[ $# -eq 0 ] && set -- all
for word in "$@"; do
  case $word in
    all) phases+=("${all_phases[@]}") ;;
    linux) phases+=(build ctest sanitize fuzz) ;;
    i386) phases+=(build-i386 ctest-i386) ;;
    windows) phases+=(win64 win32) ;;
    build | ctest | sanitize | fuzz | build-i386 | ctest-i386 | win64 | win32) phases+=("$word") ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

run_start=$(date +%s)
ticks=$(getconf CLK_TCK)
# children_cpu PID: the processor seconds of the finished children of that
# shell or subshell (user and system), read without starting a process,
# which would count its own.
children_cpu() {
  local stat fields
  read -r stat < "/proc/$1/stat"
  read -ra fields <<< "${stat##*) }"
  echo $(( (fields[13] + fields[14]) / ticks ))
}
# One row per phase run, printed at the end: name, wall, processor, status,
# the test counts of its ctest runs. Rows and counts go through files, since
# ctest may run in a subshell and a phase beside the others (see below).
failed=0
work=$(mktemp -d)
rows=$work/rows
: > "$rows"
# phase NAME COMMAND...: runs the command, prints its wall and processor
# times whatever its status, and returns that status. The processor time
# over the wall time tells what the phase asks of a machine with fewer
# cores.
phase() {
  local name=$1
  shift
  local start cpu status=0 counts="$work/$name.counts" self=$BASHPID
  start=$(date +%s)
  cpu=$(children_cpu "$self")
  : > "$counts"
  "$@" || status=$?
  local wall=$(( $(date +%s) - start ))
  cpu=$(( $(children_cpu "$self") - cpu ))
  echo "== phase $name: $wall s wall, $cpu s processor (exit status $status)"
  printf '%-14s %6s %8s %7s  %s\n' "$name" "$wall" "$cpu" "$status" "$(paste -sd ';' "$counts")" >> "$rows"
  [ "$status" -eq 0 ] || failed=1
  return "$status"
}
# counted_ctest LOG ARGUMENT...: ctest in the current folder, its output
# also kept in LOG, its summary line added to the phase's row.
counted_ctest() {
  local log=$1 status
  shift
  # ctest makes its Testing folder only once it runs; tee opens the log first.
  mkdir -p "$(dirname "$log")"
  ctest --output-on-failure --timeout 900 "$@" < /dev/null 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  local summary skipped failures
  summary=$(grep -E 'tests passed|No tests were found' "$log" | tail -1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  # The failed tests are named in the table too: a CI log may keep only
  # its end.
  failures=$(sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$log" | paste -sd ',' -)
  echo "${summary:-no summary}, $skipped skipped${failures:+; FAILED: $failures}" >> "$counts"
  return "$status"
}
print_table() {
  echo "== phases (seconds):"
  printf '%-14s %6s %8s %7s  %s\n' phase wall processor status tests
  cat "$rows"
  echo "== whole run: $(( $(date +%s) - run_start )) s wall"
}

# The whole-program runs (suites named ...Run) spend nearly all their time
# in the program's half-second pause after each sync, using almost no
# processor: they run in a second ctest beside the first, sixteen at a
# time whatever the cores, so that few cores are not kept waiting on
# them. Its own folder, which names the same tests, keeps its logs apart.
WAITING_RUNS='^([A-Za-z]+/)?[A-Za-z0-9]+Run(Ext4)?\.'
run_ctest() (
  cd build
  mkdir -p waiting
  echo "subdirs(\"$PWD/tests\")" > waiting/CTestTestfile.cmake
  (cd waiting && counted_ctest Testing/run.log -j 16 -R "$WAITING_RUNS" > /dev/null) &
  local waiting=$! status=0
  counted_ctest Testing/run.log -j "$(nproc)" -E "$WAITING_RUNS" || status=$?
  wait "$waiting" || status=$?
  echo "== the whole-program runs, run beside the tests above:"
  cat waiting/Testing/run.log
  exit "$status"
)

# The i386 program: the x86-64 build keeps every test; this one runs the
# labels of the layers where the word size matters (numbers, offsets,
# formats, the platform calls) and the whole-program runs that show the
# banner and carry a raw image through a split compressed set and back. Only
# the test programs of those are built.
I386_LABELS=(foundation imaging filesystems linux)
I386_RUNS='^(ProgramRuns\.|DataActionsRun\.SaveCheckRestoreAndCopyGiveTheImageBack$)'
I386_RUN_PROGRAMS=(test_program_start test_program_actions)
# A kernel that runs no 32-bit programs (some virtual machines) runs them
# through qemu's user-mode emulator, which the build names as its tests'
# emulator (cmake/linux-i386.cmake): nothing is registered with the kernel.
i386_emulated() {
  ! /lib/ld-linux.so.2 --help > /dev/null 2>&1
}
build_i386() {
  CCACHE_BASEDIR="$PWD" cmake --preset linux-i386 > /dev/null &&
  CCACHE_BASEDIR="$PWD" cmake --build build-i386 -j "$(nproc)" --target tarvelkt screen_probe \
      clear_host_leftovers "${I386_RUN_PROGRAMS[@]}" $(bash scripts/test_targets.sh build-i386 "${I386_LABELS[@]}")
}
# Under the emulator one test outlasts its ten minutes: its brute-force
# search for names of equal hash. The x86-64 build runs it, and the other
# hashed-directory tests run here.
I386_EMULATED_SLOW='^Ext2Repertoire\.ManyNamesInFewHashBucketsKeepASoundIndex$'
run_ctest_i386() (
  cd build-i386
  status=0
  skip=()
  if i386_emulated; then
    skip=(-E "$I386_EMULATED_SLOW")
  fi
  local labels
  labels=$(IFS='|'; echo "^(${I386_LABELS[*]})\$")
  counted_ctest Testing/labels.log -j "$(nproc)" -L "$labels" "${skip[@]}" || status=$?
  counted_ctest Testing/runs.log -j "$(nproc)" -R "$I386_RUNS" || status=$?
  exit "$status"
)

# The Windows builds (presets win64 and win32 of CMakePresets.json, into
# build-win64/ and build-win32/) run their tests under Wine, each in its
# build folder's own prefix, with one persistent wineserver per prefix that
# the run stops at its end.
windows_env() {
  env WINEPREFIX="$PWD/build-$1/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      WINELOADER=/usr/lib/wine/wine64 DISPLAY= WAYLAND_DISPLAY= "${@:2}"
}
# Whether Wine runs this build's programs on this machine.
windows_runs() {
  [ "$1" = win64 ] || cmake/wine-run --runs-32-bit
}
# The prefix is made before the build, whose test listing runs the
# programs; a build whose programs Wine cannot run here needs none.
windows_prefix() {
  if ! windows_runs "$1"; then
    echo "Wine cannot run 32-bit programs on this machine: no prefix for $1"
    return 0
  fi
  mkdir -p "build-$1"
  windows_env "$1" wineserver -p < /dev/null > /dev/null 2>&1 || true
  if [ ! -f "build-$1/wine-prefix/system.reg" ]; then
    windows_env "$1" /usr/lib/wine/wine64 wineboot -i < /dev/null > "build-$1/wineboot.log" 2>&1
    # The server writes the registry files some time after wineboot
    # returns, and every later run takes them as the sign of a made prefix.
    local waited
    for waited in $(seq 1 120); do
      [ -f "build-$1/wine-prefix/system.reg" ] && break
      sleep 1
    done
    if [ ! -f "build-$1/wine-prefix/system.reg" ]; then
      echo "The Wine prefix of $1 has no registry after two minutes"
      return 1
    fi
  fi
  # The prefix's services start with its first program and live on with
  # the server, holding that program's output open: started by a test
  # listing, they would keep the build waiting for the end of it.
  windows_env "$1" /usr/lib/wine/wine64 wineboot < /dev/null > /dev/null 2>&1 || true
}
# Where Wine cannot run the build's programs, its tests could only be
# compiled: the program is built and checked to import nothing but the
# system's libraries, as the test windows_imports does where they run.
windows_build() {
  export CCACHE_BASEDIR="$PWD"
  cmake --preset "$1" > /dev/null || return
  if windows_runs "$1"; then
    cmake --build "build-$1" -j "$(nproc)"
  else
    cmake --build "build-$1" -j "$(nproc)" --target tarvelkt &&
    bash scripts/check_imports.sh "$(sed -n 's/^CMAKE_OBJDUMP:[A-Z]*=//p' "build-$1/CMakeCache.txt")" \
        "build-$1/tarvelkt.exe"
  fi
}
windows_ctest() {
  if ! windows_runs "$1"; then
    echo "Wine cannot run 32-bit programs on this machine: the tests of $1 are skipped"
    echo "skipped: Wine cannot run 32-bit programs here" >> "$counts"
    return 0
  fi
  (cd "build-$1" && counted_ctest Testing/run.log -j "$(nproc)")
}
windows_stop() {
  local build
  for build in win64 win32; do
    if [ -d "build-$build/wine-prefix" ]; then
      windows_env "$build" wineserver -k < /dev/null > /dev/null 2>&1 || true
    fi
  done
}

# windows_made BUILD: its prefix, then its build; true when both were made.
windows_made() {
  phase "$1-prefix" windows_prefix "$1" && phase "$1-build" windows_build "$1"
}
# The i686 program is made beside the x86-64 tests, which wait on Wine more
# than they compute. It runs in a process group of its own, which no phase
# of this shell waits for, so its processor time is counted in its own rows
# only; its output is printed when it is waited for.
start_beside() {
  ( set -m
    ( if windows_made "$1" > "$work/$1.log" 2>&1; then echo 0; else echo 1; fi > "$work/$1.made" ) &
    echo $! > "$work/$1.beside" )
}
# A build that ended without saying whether it was made (killed) failed.
wait_beside() {
  local group
  group=$(cat "$work/$1.beside")
  while [ ! -s "$work/$1.made" ] && kill -0 -- -"$group" 2> /dev/null; do sleep 1; done
  cat "$work/$1.log"
  if [ "$(cat "$work/$1.made" 2> /dev/null)" != 0 ]; then
    failed=1
    return 1
  fi
}

# Stopped or not, the run stops what it started beside, the Wine servers it
# started, and prints what it did.
finish() {
  local beside
  for beside in "$work"/*.beside; do
    [ -f "$beside" ] && kill -- -"$(cat "$beside")" 2> /dev/null || true
  done
  windows_stop
  print_table
  rm -rf "$work"
}
trap finish EXIT

# A phase that needs a build runs only when that build did not fail.
declare -A broken=([build]=0 [build-i386]=0)
bash scripts/dependencies.sh
for index in "${!phases[@]}"; do
  name=${phases[$index]}
  case $name in
    build) phase build bash scripts/build.sh || broken[build]=1 ;;
    ctest)
      if [ "${broken[build]}" -eq 0 ]; then phase ctest run_ctest || true; fi ;;
    sanitize)
      # The sanitizer pass takes the labels whose tests read outside bytes
      # (headers, streams, supports, volumes, explored files); a whole pass
      # would double the run. SANITIZE_LABELS="" runs every label.
      phase sanitize bash scripts/sanitize.sh ${SANITIZE_LABELS-foundation imaging filesystems explore} || true ;;
    fuzz) phase fuzz bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}" || true ;;
    build-i386) phase build-i386 build_i386 || broken[build-i386]=1 ;;
    ctest-i386)
      if [ "${broken[build-i386]}" -eq 0 ]; then phase ctest-i386 run_ctest_i386 || true; fi ;;
    win64 | win32)
      made=1
      if [ -f "$work/$name.beside" ]; then
        wait_beside "$name" || made=0
      else
        windows_made "$name" || made=0
      fi
      if [ "$made" -eq 1 ]; then
        later=" ${phases[*]:index+1} "
        if [ "$name" = win64 ] && [[ $later == *" win32 "* ]]; then start_beside win32; fi
        phase "$name-ctest" windows_ctest "$name" || true
      fi ;;
  esac
done
exit "$failed"
