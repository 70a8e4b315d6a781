#!/usr/bin/env python3
# Compares byte ranges of sector 0 of a restored image with the two images
# it came from: mbr_ranges.py RESULT A B START-END:A|B ... prints "ok" or
# the first range whose bytes differ.
import sys


def sector0(path):
    with open(path, "rb") as f:
        return f.read(512)


def main():
    result, a, b = (sector0(p) for p in sys.argv[1:4])
    sources = {"A": a, "B": b}
    for spec in sys.argv[4:]:
        span, origin = spec.split(":")
        start, end = (int(x) for x in span.split("-"))
        if result[start:end] != sources[origin][start:end]:
            print("bytes %d-%d do not come from %s" % (start, end, origin))
            return
    print("ok")


main()
