#!/usr/bin/env python3
"""Makes damaged copies of a backup set the program wrote: each header,
record and block-header field at its boundary and one past, with the CRCs
taken again (and some not), truncated files, cut data with consistent
headers, other filesystem types, and the sets every action must judge
alike (their names start with "verdict-").

usage: hostile_backups.py BASE OUTDIR [--only NAME,NAME...]
    BASE.000, BASE.001, ... is the set. Writes OUTDIR/NAME/b.000... per
    damage and prints one line "NAME<TAB>OUTDIR/NAME/b" per set written.
    --only keeps the damages whose names start with one of the texts.

The data stream is rebuilt and split again when a damage changes it
(block header, cut data): compressed data are inflated, changed and
deflated as one zlib stream, as the program writes sets below 2 GiB.
"""
import os
import struct
import sys
import zlib

HEADER_BYTES = 104
RECORD_BYTES = 20

# (name, offset, struct format) of the header fields.
FIELDS = [
    ("startMark", 0, "H"), ("version", 2, "H"), ("lastFile", 4, "B"),
    ("compression", 13, "B"), ("option", 14, "B"), ("type", 15, "B"), ("support", 16, "B"),
    ("dataOffset", 21, "Q"), ("dataSize", 29, "I"), ("diskNumber", 33, "B"),
    ("lastHead", 34, "Q"), ("lastCylinder", 42, "Q"), ("sectorsPerTrack", 50, "Q"),
    ("diskSectorCount", 58, "Q"), ("bytesPerSector", 66, "H"), ("accessKind", 68, "B"),
    ("auxiliary", 72, "B"), ("partitionType", 75, "B"),
    ("firstSector", 86, "Q"), ("sectorCount", 94, "Q"), ("endMark", 102, "H"),
]
MAXIMUM = {"B": 0xFF, "H": 0xFFFF, "I": 0xFFFFFFFF, "Q": 0xFFFFFFFFFFFFFFFF}


def read_set(base):
    files = []
    index = 0
    while os.path.exists("%s.%03d" % (base, index)):
        with open("%s.%03d" % (base, index), "rb") as f:
            files.append(bytearray(f.read()))
        index += 1
    return files


def has_record(header):
    return 1 <= header[15] <= 5


def header_crc(header):
    struct.pack_into("<I", header, 9, 0)
    struct.pack_into("<I", header, 9, zlib.crc32(bytes(header[:HEADER_BYTES])))


def record_crc(record):
    struct.pack_into("<I", record, 16, 0)
    struct.pack_into("<I", record, 16, zlib.crc32(bytes(record[:RECORD_BYTES])))


def split(files):
    """(first header, record, stored data, capacity of a file's data)."""
    first = bytearray(files[0][:HEADER_BYTES])
    start = HEADER_BYTES + (RECORD_BYTES if has_record(first) else 0)
    record = bytearray(files[0][HEADER_BYTES:start])
    data = bytearray(files[0][start:])
    for f in files[1:]:
        data += f[HEADER_BYTES:]
    capacity = max(len(files[0]) - start, 1)
    if len(files) > 1:
        capacity = max(capacity, len(files[1]) - HEADER_BYTES)
    return first, record, data, capacity


def build(first, record, data, capacity):
    """A consistent set: chaining, sizes, running data CRC, header CRCs."""
    files = []
    offset = 0
    running = 0
    previous = 0
    while True:
        size = min(capacity, len(data) - offset)
        chunk = bytes(data[offset:offset + size])
        running = zlib.crc32(chunk, running)
        header = bytearray(first)
        last = offset + size >= len(data)
        struct.pack_into("<B", header, 4, 1 if last else 0)
        struct.pack_into("<I", header, 5, running)
        struct.pack_into("<I", header, 17, previous)
        struct.pack_into("<Q", header, 21, offset)
        struct.pack_into("<I", header, 29, size)
        header_crc(header)
        files.append(header + (record if not files else b"") + chunk)
        if last:
            return files
        previous = running
        offset += size


def stream_of(first, data):
    return bytearray(zlib.decompress(bytes(data))) if first[13] == 1 else bytearray(data)


def stored_of(first, stream):
    return bytearray(zlib.compress(bytes(stream), 6)) if first[13] == 1 else bytearray(stream)


def header_damages(files):
    """Each field of the headers set alike in every file, CRCs taken again."""
    first = files[0]
    for name, offset, form in FIELDS:
        value = struct.unpack_from("<" + form, first, offset)[0]
        top = MAXIMUM[form]
        values = {0, 1, top, top - 1, value ^ 1, (value + 1) & top, (value - 1) & top}
        if form == "Q":
            values |= {1 << 62, 1 << 63, (1 << 63) - 1}
        if name == "bytesPerSector":
            values |= {256, 511, 512, 513, 1024, 4096, 32768, 32769}
        if name in ("type", "support", "option", "compression"):
            values |= set(range(0, 14))
        for v in sorted(values):
            if v == value:
                continue
            damaged = [bytearray(f) for f in files]
            for f in damaged:
                struct.pack_into("<" + form, f, offset, v)
                header_crc(f)
            yield "%s=%d" % (name, v), damaged
    # The same without the CRC taken again, on the first file only.
    for name, offset, form in FIELDS:
        damaged = [bytearray(f) for f in files]
        value = struct.unpack_from("<" + form, damaged[0], offset)[0]
        struct.pack_into("<" + form, damaged[0], offset, value ^ 1)
        yield "nocrc-%s" % name, damaged


def record_damages(files):
    if not has_record(files[0]):
        return
    minimum, maximum = struct.unpack_from("<QQ", files[0], HEADER_BYTES)
    top = MAXIMUM["Q"]
    cases = []
    for v in {0, 1, minimum - 1 if minimum else 0, minimum + 1, maximum, maximum + 1, top, 1 << 62}:
        cases.append(("minimumSize=%d" % v, 0, v))
    for v in {0, 1, minimum - 1 if minimum else 0, minimum, maximum - 1 if maximum else 0,
              maximum + 1, top, 1 << 62}:
        cases.append(("maximumSize=%d" % v, 8, v))
    for name, at, v in cases:
        damaged = [bytearray(f) for f in files]
        struct.pack_into("<Q", damaged[0], HEADER_BYTES + at, v & top)
        record = damaged[0][HEADER_BYTES:HEADER_BYTES + RECORD_BYTES]
        record_crc(record)
        damaged[0][HEADER_BYTES:HEADER_BYTES + RECORD_BYTES] = record
        yield name, damaged
    damaged = [bytearray(f) for f in files]
    damaged[0][HEADER_BYTES] ^= 1
    yield "nocrc-record", damaged


def block_damages(files):
    first, record, data, capacity = split(files)
    if first[14] & 4 == 0:
        return
    stream = stream_of(first, data)
    version, crc, size = struct.unpack_from("<IIQ", stream, 0)
    top = MAXIMUM["Q"]
    cases = [("block-version=%d" % v, 0, "I", v) for v in (0, 2, 0xFFFFFFFF)]
    cases += [("block-size=%d" % v, 8, "Q", v & top)
              for v in {0, 1, 15, 16, size - 1, size + 1, size + 4096, len(stream), top, 1 << 62}
              if v != size]
    for name, at, form, v in cases:
        for crc_again in (True, False):
            changed = bytearray(stream)
            struct.pack_into("<" + form, changed, at, v)
            if crc_again:
                struct.pack_into("<I", changed, 4, 0)
                struct.pack_into("<I", changed, 4, zlib.crc32(bytes(changed[:16])))
            yield name + ("" if crc_again else "-nocrc"), build(first, record,
                                                               stored_of(first, changed), capacity)


def cut_damages(files):
    first, record, data, capacity = split(files)
    stream = stream_of(first, data)
    # The data stream cut short or made longer, the headers consistent.
    for name, length in (("cut-to-0", 0), ("cut-to-8", 8), ("cut-to-16", 16),
                         ("cut-to-40", 40), ("cut-half", len(stream) // 2),
                         ("cut-last-byte", len(stream) - 1)):
        yield name, build(first, record, stored_of(first, stream[:max(length, 0)]), capacity)
    yield "longer-by-512", build(first, record, stored_of(first, stream + bytes(512)), capacity)
    # Files truncated as a copy interrupted would leave them.
    for name, length in (("file0-to-0", 0), ("file0-to-50", 50), ("file0-to-104", HEADER_BYTES),
                         ("file0-to-110", 110), ("file0-to-124", 124),
                         ("file0-half", len(files[0]) // 2)):
        damaged = [bytearray(f) for f in files]
        damaged[0] = damaged[0][:length]
        yield name, damaged
    if len(files) > 1:
        damaged = [bytearray(f) for f in files]
        damaged[-1] = damaged[-1][:-1]
        yield "last-file-less-1", damaged
        yield "last-file-missing", [bytearray(f) for f in files[:-1]]


def verdict_damages(files):
    """Sets every action must judge alike (the check, a restore into a new
    or an existing file, the exploration): a block header whose size
    differs from the data; for FAT, a boot sector whose total sectors are
    0xFFFFFFFF, FATs that differ in a byte a restore to another size would
    rewrite (the second FAT's media byte), and for FAT32 an information
    sector without its signature. The data CRCs are taken again."""
    first, record, data, capacity = split(files)
    if first[14] & 4 == 0:
        return
    stream = stream_of(first, data)

    def changed(change):
        copy = bytearray(stream)
        change(copy)
        return build(first, record, stored_of(first, copy), capacity)

    def longer_size(s):
        struct.pack_into("<Q", s, 8, struct.unpack_from("<Q", s, 8)[0] + 4096)
        struct.pack_into("<I", s, 4, 0)
        struct.pack_into("<I", s, 4, zlib.crc32(bytes(s[:16])))
    yield "verdict-block-size+4096", changed(longer_size)
    fat_type = first[15] if 1 <= first[15] <= 3 else 0
    # The boot sector follows the block header (no swap header is saved
    # without swap files left out).
    if fat_type == 0 or first[14] & 2:
        return
    boot = 16

    def total_all_ones(s):
        struct.pack_into("<H", s, boot + 19, 0)
        struct.pack_into("<I", s, boot + 32, 0xFFFFFFFF)

    def unequal_fats(s):
        bps, = struct.unpack_from("<H", s, boot + 11)
        reserved, = struct.unpack_from("<H", s, boot + 14)
        per_fat = struct.unpack_from("<H", s, boot + 22)[0] or struct.unpack_from("<I", s, boot + 36)[0]
        s[boot + (reserved + per_fat) * bps] ^= 1

    def info_sector(s):
        bps = struct.unpack_from("<H", s, boot + 11)[0]
        s[boot + struct.unpack_from("<H", s, boot + 48)[0] * bps + 1] ^= 1
    yield "verdict-fat-total-sectors=0xffffffff", changed(total_all_ones)
    yield "verdict-fat-unequal", changed(unequal_fats)
    if fat_type == 3:
        yield "verdict-fat32-info-sector", changed(info_sector)


def all_damages(files):
    for source in (header_damages, record_damages, block_damages, cut_damages, verdict_damages):
        yield from source(files)


def main(argv):
    base, out = argv[1], argv[2]
    only = None
    if len(argv) > 4 and argv[3] == "--only":
        only = argv[4].split(",")
    files = read_set(base)
    if not files:
        sys.exit("no set at %s" % base)
    for name, damaged in all_damages(files):
        if only is not None and not any(name.startswith(o) for o in only):
            continue
        folder = os.path.join(out, name)
        os.makedirs(folder, exist_ok=True)
        for index, content in enumerate(damaged):
            with open(os.path.join(folder, "b.%03d" % index), "wb") as f:
                f.write(content)
        print("%s\t%s" % (name, os.path.join(folder, "b")))


if __name__ == "__main__":
    main(sys.argv)
