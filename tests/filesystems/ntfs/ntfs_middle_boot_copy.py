#!/usr/bin/env python3
"""Gives an NTFS image the boot sector copy in the middle of the volume,
as older systems placed it: the first free cluster from the middle on is
marked used in $Bitmap, appended to $Boot as a one-cluster run, and the
boot sector is written into its first sector. The image must end with the
volume (no sector after it), so the copy there is the only one.

usage: ntfs_middle_boot_copy.py image   -> prints the copy's sector"""
import struct
import sys

from ntfs_mark_bad import Volume, decode_runs, signed_bytes, u16, u32


def main():
    vol = Volume(sys.argv[1])
    vol.f.seek(0)
    boot = vol.f.read(512)
    vol.f.seek(0, 2)
    sectors = vol.f.tell() // vol.bps
    spc = vol.cs // vol.bps
    cluster = sectors // 2 // spc

    runs, bits = vol.read_bitmap()
    while cluster < vol.clusters and bits[cluster // 8] >> (cluster % 8) & 1:
        cluster += 1
    if cluster >= vol.clusters:
        raise SystemExit("no free cluster after the middle")
    bits[cluster // 8] |= 1 << (cluster % 8)
    vol.write_bitmap(runs, bits)

    record = vol.record(7)
    at = vol.attribute(record, 0x80, "")
    mp = u16(record, at + 0x20)
    old = decode_runs(record, at + mp)
    if len(old) != 1 or old[0][0] != 0:
        raise SystemExit("unexpected $Boot runs")
    pairs = bytearray()
    lcn = 0
    for start, length in old + [(cluster, 1)]:
        lb, ob = signed_bytes(length), signed_bytes(start - lcn)
        pairs += bytes([len(ob) << 4 | len(lb)]) + lb + ob
        lcn = start
    pairs += b"\0"
    length = u32(record, at + 4)
    grow = max(0, (mp + len(pairs) + 7) // 8 * 8 - length)
    used_bytes = u32(record, 0x18)
    if used_bytes + grow > u32(record, 0x1C):
        raise SystemExit("record full")
    record[at + length + grow:used_bytes + grow] = record[at + length:used_bytes]
    struct.pack_into("<I", record, at + 4, length + grow)
    struct.pack_into("<I", record, 0x18, used_bytes + grow)
    record[at + mp:at + length + grow] = bytes(length + grow - mp)
    record[at + mp:at + mp + len(pairs)] = pairs
    clusters = old[0][1] + 1
    struct.pack_into("<Q", record, at + 0x18, clusters - 1)
    for field in (0x28, 0x30, 0x38):
        struct.pack_into("<Q", record, at + field, clusters * vol.cs)
    vol.write_record(7, record)

    vol.f.seek(cluster * vol.cs)
    vol.f.write(boot)
    print(cluster * spc)


main()
