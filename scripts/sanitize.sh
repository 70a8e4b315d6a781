#!/usr/bin/env bash
# Builds the tests of the labels given (default: every label) with the
# address and undefined-behaviour sanitizers (TARVELKIT_SANITIZE, g++) into
# build-sanitize/ and runs them. A report fails its test. The tests that
# cannot run under the sanitizers are left out of this pass only, each named
# below with its reason; the ordinary build runs them all.
# usage: sanitize.sh [LABEL...]    (labels: the top folders of tests/)
# SANITIZE_JOBS sets how many compilers and tests run at once (default: one
# per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="/usr/bin:$PATH"
build=build-sanitize
export CCACHE_BASEDIR="$PWD"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELKIT_SANITIZE=ON > /dev/null
labels=("$@")
if [ ${#labels[@]} -eq 0 ]; then
  for d in tests/*/; do
    case $(basename "$d") in support|tools) ;; *) labels+=("$(basename "$d")") ;; esac
  done
fi
targets=(tarvelkt screen_probe clear_host_leftovers fenced_run)
targets+=($(bash scripts/test_targets.sh "$build" "${labels[@]}"))
targets+=($(cmake --build "$build" --target help | sed -n 's/^\.\.\. \(fuzz_replay_[a-z0-9_]*\).*/\1/p'))
jobs=${SANITIZE_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# Left out of this pass:
# - Allocation.RefusedCopyNamesTheTextLength: it caps the address space
#   (RLIMIT_AS), which the address sanitizer's shadow memory cannot live in.
# - AlignedBuffer.ReleaseFreesNothingDuringACrash: it reads the C library's
#   heap statistics, which the sanitizer's allocator does not keep.
# - CrashHandlers.SegmentationFaultReport, .SilentWithoutReport,
#   .SegmentationFaultFreezesTheHeap, .StackOverflowIsReported: they raise
#   SIGSEGV into the program's own handler, which the sanitizer's handling
#   of that signal takes over.
excluded='^(Allocation\.RefusedCopyNamesTheTextLength|AlignedBuffer\.ReleaseFreesNothingDuringACrash'
excluded+='|CrashHandlers\.(SegmentationFaultReport|SilentWithoutReport|SegmentationFaultFreezesTheHeap|StackOverflowIsReported))$'
# The program's own handler takes SIGSEGV (its crash report), the sanitizer
# lets it; a refused allocation answers null as the C library's would, for
# the program's own out-of-memory stop; memory left unreleased at a test
# program's exit is a leak that fails its test.
export ASAN_OPTIONS="allow_user_segv_handler=1:allocator_may_return_null=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/scripts/sanitize.supp"
label_regex=$(IFS='|'; echo "^(${labels[*]})\$")
cd "$build"
status=0
ctest --output-on-failure -j "$jobs" --timeout 900 -L "$label_regex" -E "$excluded" < /dev/null || status=$?
# The fuzz replays: a fatal stop returns to the target and leaves what the
# stopped pass had allocated, by design (scripts/fuzz.sh runs the targets
# without leak detection for the same reason); every other report stays.
ASAN_OPTIONS=${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0} \
  ctest --output-on-failure -j "$jobs" --timeout 900 -L '^fuzz$' < /dev/null || status=$?
exit "$status"
