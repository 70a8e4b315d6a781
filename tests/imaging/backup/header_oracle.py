#!/usr/bin/env python3
"""Builds backup file headers (and optionally restore-limits records) from
field dictionaries with struct and zlib, as an independent oracle.

usage: header_oracle.py LIST
Each line of LIST describes one header:
    OUT [field=value ...] [@offset=byte ...] [crcxor=mask] [headerCrc=value]
        [record=min,max]
Fields are set first, then raw bytes (@offset=byte), then the header CRC is
computed over the 104 bytes with its field 0 (unless headerCrc= is given),
then xored with crcxor. record= writes OUT.rec, 20 bytes with their CRC.
Values may be decimal or 0x-hexadecimal."""
import struct
import sys
import zlib

LAYOUT = [  # (name, struct code) in header order, little-endian, packed
    ("startMark", "H"), ("version", "H"), ("lastFile", "B"), ("dataCrc", "I"),
    ("headerCrc", "I"), ("compression", "B"), ("filesystemOption", "B"),
    ("filesystemType", "B"), ("supportType", "B"), ("previousDataCrc", "I"),
    ("dataOffset", "Q"), ("dataSize", "I"), ("diskNumber", "B"),
    ("lastHead", "Q"), ("lastCylinder", "Q"), ("sectorsPerTrack", "Q"),
    ("diskSectorCount", "Q"), ("bytesPerSector", "H"), ("accessKind", "B"),
    ("reserved1", "B"), ("reserved2", "H"), ("auxiliaryByte", "B"),
    ("mainNumber", "B"), ("extendedNumber", "B"), ("partitionType", "B"),
    ("startSector", "H"), ("startCylinder", "H"), ("startHead", "B"),
    ("endSector", "H"), ("endCylinder", "H"), ("endHead", "B"),
    ("firstSector", "Q"), ("sectorCount", "Q"), ("endMark", "H"),
]
FORMAT = "<" + "".join(code for _, code in LAYOUT)
assert struct.calcsize(FORMAT) == 104

def build(words):
    fields = {name: 0 for name, _ in LAYOUT}
    fields.update(startMark=0xAA55, version=2, endMark=0xAA55)
    raw = {}
    crc_xor = 0
    given_crc = None
    record = None
    out = words[0]
    for arg in words[1:]:
        key, value = arg.split("=", 1)
        if key == "record":
            record = [int(v, 0) for v in value.split(",")]
        elif key.startswith("@"):
            raw[int(key[1:], 0)] = int(value, 0)
        elif key == "crcxor":
            crc_xor = int(value, 0)
        elif key == "headerCrc":
            given_crc = int(value, 0)
        else:
            if key not in fields:
                sys.exit("unknown field " + key)
            fields[key] = int(value, 0)

    fields["headerCrc"] = 0
    header = bytearray(struct.pack(FORMAT, *(fields[name] for name, _ in LAYOUT)))
    for offset, byte in raw.items():
        header[offset] = byte
    crc = zlib.crc32(bytes(header)) if given_crc is None else given_crc
    struct.pack_into("<I", header, 9, crc ^ crc_xor)
    with open(out, "wb") as f:
        f.write(header)
    if record is not None:
        body = struct.pack("<QQI", record[0], record[1], 0)
        with open(out + ".rec", "wb") as f:
            f.write(struct.pack("<QQI", record[0], record[1], zlib.crc32(body)))


with open(sys.argv[1]) as spec:
    for line in spec:
        if line.strip():
            build(line.split())
