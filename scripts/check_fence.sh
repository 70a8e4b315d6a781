#!/usr/bin/env bash
# Runs the whole test suite under strace, as root, and fails when any of its
# processes opens a block device that is not a loop device over a file
# under the suite's temporary root (for reading or for writing alike).
# Slower than the plain suite; run it after adding tests that run the
# program or make loop devices. Arguments go to ctest (-j4, -R Restore).
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="/usr/bin:$PATH"
if [ "$(id -u)" != 0 ]; then
  echo "check_fence.sh: run it as root, as CI runs the suite" >&2
  exit 2
fi
bash scripts/build.sh
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvelkit-fence-check.XXXXXX")"
trap 'rm -rf --one-file-system "$work"' EXIT
mkdir "$work/tmp"
log="$work/opens.log"
# The seccomp filter stops the tracee only at the traced calls, so the
# suite keeps its pace and its timeouts mean what they say.
suite=0
(cd build && TMPDIR="$work/tmp" strace -f --successful-only --seccomp-bpf --decode-fds=path,dev \
   -e trace=open,openat,openat2,ioctl -o "$log" \
   ctest -j "$(nproc)" --timeout 900 --output-on-failure "$@" < /dev/null) || suite=$?
judged=0
python3 scripts/fence_judge.py "$work/tmp/tarvelkit-tests" "$log" || judged=$?
if [ "$suite" != 0 ]; then
  echo "check_fence.sh: the suite itself failed under strace (status $suite)" >&2
fi
[ "$judged" = 0 ] && [ "$suite" = 0 ]
