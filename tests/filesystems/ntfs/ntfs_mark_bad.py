#!/usr/bin/env python3
"""Turns free clusters of an NTFS image into bad clusters the way a disk
check records them: listed by $BadClus:$Bad (its cluster numbers are its
own offsets), marked used in $Bitmap, their bytes filled with a pattern
that must never reach a backup.

usage: ntfs_mark_bad.py image count   -> prints the first bad cluster"""
import struct
import sys

PATTERN = b"BAD CLUSTER "


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def signed_bytes(value):
    n = 1
    while not -(1 << (8 * n - 1)) <= value < (1 << (8 * n - 1)):
        n += 1
    return value.to_bytes(n, "little", signed=True)


def decode_runs(b, at):
    runs, lcn = [], 0
    while b[at]:
        head = b[at]
        nl, no = head & 15, head >> 4
        length = int.from_bytes(b[at + 1:at + 1 + nl], "little", signed=True)
        if no:
            lcn += int.from_bytes(b[at + 1 + nl:at + 1 + nl + no], "little", signed=True)
            runs.append((lcn, length))
        else:
            runs.append((None, length))
        at += 1 + nl + no
    return runs


class Volume:
    def __init__(self, path):
        self.f = open(path, "r+b")
        boot = self.f.read(512)
        self.bps = u16(boot, 11)
        self.cs = self.bps * boot[13]
        self.clusters = struct.unpack_from("<Q", boot, 40)[0] // boot[13]
        self.mft = struct.unpack_from("<Q", boot, 48)[0] * self.cs
        c = struct.unpack_from("<b", boot, 64)[0]
        self.rs = c * self.cs if c > 0 else 1 << -c

    def record(self, n):
        self.f.seek(self.mft + n * self.rs)
        r = bytearray(self.f.read(self.rs))
        usa, count = u16(r, 4), u16(r, 6)
        for i in range(1, count):
            r[i * 512 - 2:i * 512] = r[usa + 2 * i:usa + 2 * i + 2]
        return r

    def write_record(self, n, r):
        usa, count = u16(r, 4), u16(r, 6)
        for i in range(1, count):
            r[usa + 2 * i:usa + 2 * i + 2] = r[i * 512 - 2:i * 512]
            r[i * 512 - 2:i * 512] = r[usa:usa + 2]
        self.f.seek(self.mft + n * self.rs)
        self.f.write(r)

    def attribute(self, r, kind, name):
        at = u16(r, 0x14)
        while u32(r, at) != 0xFFFFFFFF:
            if u32(r, at) == kind:
                named = r[at + u16(r, at + 10):at + u16(r, at + 10) + 2 * r[at + 9]]
                if named.decode("utf-16-le") == name:
                    return at
            at += u32(r, at + 4)
        raise SystemExit("attribute not found")

    def read_bitmap(self):
        """$Bitmap's runs and its bytes."""
        record = self.record(6)
        at = self.attribute(record, 0x80, "")
        runs = decode_runs(record, at + u16(record, at + 0x20))
        bits = bytearray()
        for lcn, length in runs:
            self.f.seek(lcn * self.cs)
            bits += self.f.read(length * self.cs)
        return runs, bits

    def write_bitmap(self, runs, bits):
        offset = 0
        for lcn, length in runs:
            self.f.seek(lcn * self.cs)
            self.f.write(bits[offset:offset + length * self.cs])
            offset += length * self.cs


def main():
    vol = Volume(sys.argv[1])
    count = int(sys.argv[2])
    runs, bits = vol.read_bitmap()

    def used(c):
        return bits[c // 8] >> (c % 8) & 1

    # Free clusters in the middle of the volume, so that the volume
    # restored into the smallest size still reaches past them.
    first = None
    for start in range(vol.clusters // 3, vol.clusters - count):
        if not any(used(c) for c in range(start, start + count)):
            first = start
            break
    if first is None:
        raise SystemExit("no free run")
    for c in range(first, first + count):
        bits[c // 8] |= 1 << (c % 8)
    vol.write_bitmap(runs, bits)
    vol.f.seek(first * vol.cs)
    block = count * vol.cs
    vol.f.write((PATTERN * (block // len(PATTERN) + 1))[:block])

    bad_record = vol.record(8)
    at = vol.attribute(bad_record, 0x80, "$Bad")
    pairs = bytearray()
    for length, lcn in ((first, None), (count, first), (vol.clusters - first - count, None)):
        lb = signed_bytes(length)
        ob = signed_bytes(lcn) if lcn is not None else b""
        pairs += bytes([len(ob) << 4 | len(lb)]) + lb + ob
    pairs += b"\0"
    mp = u16(bad_record, at + 0x20)
    length = u32(bad_record, at + 4)
    grow = max(0, (mp + len(pairs) + 7) // 8 * 8 - length)
    used_bytes = u32(bad_record, 0x18)
    if used_bytes + grow > u32(bad_record, 0x1C):
        raise SystemExit("record full")
    tail = bad_record[at + length:used_bytes]
    bad_record[at + length + grow:used_bytes + grow] = tail
    struct.pack_into("<I", bad_record, at + 4, length + grow)
    struct.pack_into("<I", bad_record, 0x18, used_bytes + grow)
    bad_record[at + mp:at + length + grow] = bytes(length + grow - mp)
    bad_record[at + mp:at + mp + len(pairs)] = pairs
    if u16(bad_record, at + 12) & 0x8000 and mp >= 0x48:
        struct.pack_into("<Q", bad_record, at + 0x40, count * vol.cs)
    vol.write_record(8, bad_record)
    print(first)


if __name__ == "__main__":
    main()
