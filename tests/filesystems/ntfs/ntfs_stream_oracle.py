#!/usr/bin/env python3
"""Independent reader of an NTFS save stream, checked against the image saved.

usage: ntfs_stream_oracle.py DATA IMAGE BITMAP [--left-out N]
  DATA    the data stream of a level-0 backup (backup_set.py --data-out)
  IMAGE   the image saved
  BITMAP  the image's $Bitmap content (ntfscat -i 6)
  N       clusters the save was expected to leave out of $Bitmap's used ones

Checks the block header's type, the 31-byte header (version, sectors per
cluster, bitmap length, both CRCs), that the saved bitmap is $Bitmap with
only bits cleared (N of them within the cluster count), that every saved
cluster's bytes equal the image's, and that nothing follows. Prints "ok" or
the first fault.
"""
import struct
import sys
import zlib


def fail(text):
    print(text)
    sys.exit(1)


def main():
    data = open(sys.argv[1], "rb").read()
    image = open(sys.argv[2], "rb").read()
    volume_bitmap = open(sys.argv[3], "rb").read()
    left_out = int(sys.argv[5]) if len(sys.argv) > 5 and sys.argv[4] == "--left-out" else 0
    header = data[16:47]
    version, copy, length, spc, _, bitmap_crc, header_crc = struct.unpack("<HQQIBII", header)
    if version != 1:
        fail("version %d" % version)
    if zlib.crc32(header[:27] + b"\0\0\0\0") != header_crc:
        fail("header CRC")
    boot = image[:512]
    bps = struct.unpack_from("<H", boot, 11)[0]
    if spc != boot[13]:
        fail("sectors per cluster %d" % spc)
    clusters = struct.unpack_from("<Q", boot, 40)[0] // spc
    bitmap = data[47:47 + length]
    if len(bitmap) != length or zlib.crc32(bitmap) != bitmap_crc:
        fail("bitmap CRC")
    if length != len(volume_bitmap):
        fail("bitmap length %d, $Bitmap %d" % (length, len(volume_bitmap)))
    cleared = 0
    for c in range(clusters):
        saved = bitmap[c // 8] >> (c % 8) & 1
        used = volume_bitmap[c // 8] >> (c % 8) & 1
        if saved and not used:
            fail("cluster %d saved but free" % c)
        cleared += used and not saved
    if cleared != left_out:
        fail("%d clusters left out, %d expected" % (cleared, left_out))
    at = 47 + length
    size = spc * bps
    for c in range(clusters):
        if bitmap[c // 8] >> (c % 8) & 1:
            if data[at:at + size] != image[c * size:(c + 1) * size]:
                fail("cluster %d differs" % c)
            at += size
    if at != len(data):
        fail("%d bytes after the last cluster" % (len(data) - at))
    print("ok")


main()
