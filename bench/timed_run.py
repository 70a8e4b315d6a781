#!/usr/bin/env python3
# timed_run.py -- runs a command once under GNU time, its output in OUTPUT
# and its input empty, and prints its wall seconds to the millisecond and
# the peak resident KiB GNU time saw. GNU time's own clock rounds to 10 ms,
# too coarse for runs of a few tenths of a second from which a fixed cost
# is taken away; its peak stays, as a child of this script would count the
# script's own memory.
#
# usage: bench/timed_run.py OUTPUT COMMAND [ARG ...]
# Exits with 1 when the command fails.
import os
import subprocess
import sys
import time

output, command = sys.argv[1], sys.argv[2:]
peak_log = output + ".peak"
with open(output, "wb") as log, open(os.devnull, "rb") as empty:
    start = time.perf_counter()
    status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", peak_log] + command,
                             stdin=empty, stdout=log, stderr=subprocess.STDOUT)
    seconds = time.perf_counter() - start
with open(peak_log) as log:
    peak = int(log.read().split()[-1])
os.remove(peak_log)
print("%.3f %d" % (seconds, peak))
sys.exit(0 if status == 0 else 1)
