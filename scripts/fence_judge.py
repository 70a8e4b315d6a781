#!/usr/bin/env python3
"""Judges an strace log of the test suite: every block device that any
process opened must be a loop device bound to a file under the suite's
temporary root at the time (or bound by that same process right after, as
losetup does). Prints each fault and exits 1 when there is one.

The log comes from strace -f --successful-only --decode-fds=path,dev with open, openat,
openat2 and ioctl traced: opened descriptors read "N</path<block M:m>>"
and loop ioctls name the file they bind.
"""
import os
import re
import sys

OPEN = re.compile(r'^(\d+) +(open|openat|openat2)\((.*)\) += (\d+)<(.*)<block (\d+):(\d+)>>$')
BIND = re.compile(r'^(\d+) +ioctl\(\d+<(.*)<block \d+:\d+>>, (LOOP_CONFIGURE|LOOP_SET_FD|LOOP_CHANGE_FD)'
                  r'(?:, \{fd=|, )\d+<([^<>]*)>')
UNBIND = re.compile(r'^(\d+) +ioctl\(\d+<(.*)<block \d+:\d+>>, LOOP_CLR_FD')
LOOP = re.compile(r'^/dev/(loop\d+)(p\d+)?$')


def main():
    root, log = os.path.realpath(sys.argv[1]), sys.argv[2]
    bound = {}        # loopN -> backing file, as the log goes
    waiting = []      # (pid, loopN, line) opened before any bind was seen
    later_binds = set()  # (pid, loopN) bound by that process to a root file
    faults = []
    opened = 0
    with open(log, errors='replace') as lines:
        for line in lines:
            line = line.rstrip('\n')
            m = BIND.match(line)
            if m:
                pid, device, _, backing = m.groups()
                name = os.path.basename(device)
                bound[name] = backing
                if backing.startswith(root + '/'):
                    later_binds.add((pid, name))
                continue
            m = UNBIND.match(line)
            if m:
                bound.pop(os.path.basename(m.group(2)), None)
                continue
            m = OPEN.match(line)
            if not m:
                continue
            opened += 1
            pid, path = m.group(1), m.group(5)
            loop = LOOP.match(path)
            if not loop:
                faults.append('not a loop device: ' + line)
                continue
            name = loop.group(1)
            backing = bound.get(name)
            if backing is None:
                waiting.append((pid, name, line))
            elif not backing.startswith(root + '/'):
                faults.append('loop device over ' + backing + ': ' + line)
    for pid, name, line in waiting:
        if (pid, name) not in later_binds:
            faults.append('loop device bound to no image of the suite: ' + line)
    for fault in faults:
        print(fault)
    print('%d block-device opens, %d faults' % (opened, len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
