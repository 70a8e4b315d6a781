#!/usr/bin/env python3
"""Independent reader of a FAT save stream's data, as a backup set stores
it uncompressed: the 16-byte block header {version 1, CRC-32, size}, with
--swap the swap-file header {version 1, count, first clusters, CRC-32},
the sectors before the data area, then the sectors of every used cluster
in increasing order.

usage:
  fat_stream_oracle.py DATA IMAGE [--swap]
      Rebuilds the volume from DATA and its own FATs and compares it with
      the saved IMAGE: the system area byte for byte, the used clusters of
      the saved FAT equal to those of the image's FAT (bad and free ones
      left out), each used cluster's bytes equal (swap files' clusters
      excepted), nothing after the last cluster. Prints "ok" or the first
      fault found.
"""
import struct
import sys
import zlib


def layout(boot):
    bps, spc, reserved, fats, root_entries, total16 = struct.unpack_from("<HBHBHH", boot, 11)
    spf16 = struct.unpack_from("<H", boot, 22)[0]
    total32 = struct.unpack_from("<I", boot, 32)[0]
    spf = spf16 if spf16 else struct.unpack_from("<I", boot, 36)[0]
    total = total16 if total16 else total32
    root = (root_entries * 32 + bps - 1) // bps
    first = reserved + root + spf * fats
    count = (total - first) // spc
    width = 12 if count < 4085 else 16 if count < 65525 else 32
    return bps, spc, reserved, first, count, width


def entries(fat, count, width):
    for n in range(2, count + 2):
        if width == 12:
            pair = struct.unpack_from("<H", fat, n * 3 // 2)[0]
            value = pair >> 4 if n & 1 else pair & 0xFFF
        elif width == 16:
            value = struct.unpack_from("<H", fat, n * 2)[0]
        else:
            value = struct.unpack_from("<I", fat, n * 4)[0] & 0x0FFFFFFF
        yield n, value


def used_clusters(system, reserved, bps, count, width):
    fat = system[reserved * bps:]
    bad = {12: 0xFF7, 16: 0xFFF7, 32: 0x0FFFFFF7}[width]
    return [n for n, value in entries(fat, count, width) if value not in (0, bad)]


def check(data_path, image_path, swap):
    data = open(data_path, "rb").read()
    image = open(image_path, "rb").read()
    version, crc, size = struct.unpack_from("<IIQ", data, 0)
    if version != 1 or zlib.crc32(data[:4] + b"\0" * 4 + data[8:16]) != crc:
        return "block header"
    if size != len(data):
        return "block header size %d for %d bytes" % (size, len(data))
    at = 16
    excluded = set()
    if swap:
        version, count = struct.unpack_from("<II", data, at)
        if version != 1 or count > 12:
            return "swap header"
        firsts = struct.unpack_from("<%dI" % count, data, at + 8)
        stored = struct.unpack_from("<I", data, at + 8 + 4 * count)[0]
        if zlib.crc32(data[at:at + 8 + 4 * count]) != stored:
            return "swap header CRC"
        at += (count + 3) * 4
        excluded = set(firsts)
    bps, spc, reserved, first, count, width = layout(data[at:at + 512])
    system = data[at:at + first * bps]
    if system != image[:first * bps]:
        return "system area differs"
    at += first * bps
    used = used_clusters(system, reserved, bps, count, width)
    if used != used_clusters(image, reserved, bps, count, width):
        return "used clusters differ from the image's"
    # The chains of the swap files, whose clusters the stream leaves out.
    fat = system[reserved * bps:]
    table = dict(entries(fat, count, width))
    chained = set()
    for start in excluded:
        n = start
        while 2 <= n < count + 2 and n not in chained:
            chained.add(n)
            n = table[n]
    cluster = spc * bps
    for n in used:
        if n in chained:
            continue
        offset = (first + (n - 2) * spc) * bps
        if data[at:at + cluster] != image[offset:offset + cluster]:
            return "cluster %d differs" % n
        at += cluster
    if at != len(data):
        return "%d bytes after the last cluster" % (len(data) - at)
    return "ok"


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    print(check(argv[1], argv[2], "--swap" in argv))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
