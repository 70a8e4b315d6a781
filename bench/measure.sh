# measure.sh -- sourced by the bench scripts: measure runs a command once
# with its output in $work/run.out and prints its seconds (to the
# millisecond) and peak KiB; a failure shows the output's end and stops the
# script. median prints the median of its arguments.
measure() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/timed_run.py" "$work/run.out" "$@" || {
        echo "failed: $*" >&2
        tail -n 20 "$work/run.out" >&2
        exit 1
    }
}
median() {
    python3 -c "import statistics, sys; print('%.3f' % statistics.median(map(float, sys.argv[1:])))" "$@"
}
