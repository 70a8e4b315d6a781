# measure.sh -- sourced by the bench scripts: measure runs a command under
# GNU time with its output in $work/run.out and prints its seconds and
# peak KiB; a failure shows the output's end and stops the script.
measure() {
    local log=$work/time.log
    /usr/bin/time -f "%e %M" -o "$log" "$@" > "$work/run.out" 2>&1 < /dev/null || {
        echo "failed: $*" >&2
        tail -n 20 "$work/run.out" >&2
        exit 1
    }
    cat "$log"
}
