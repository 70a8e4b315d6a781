#!/usr/bin/env python3
"""GUID text oracle: for each GUID text of IN (one per line), and for a few
seeded random 16-byte values, writes to OUT the on-disk bytes in hex and
python's own text of them: str(uuid.UUID(bytes_le=...)).upper().

usage: guid_oracle.py IN OUT"""
import random
import sys
import uuid

rng = random.Random(20240607)
values = [uuid.UUID(line.strip()).bytes_le for line in open(sys.argv[1]) if line.strip()]
values += [bytes(rng.randrange(256) for _ in range(16)) for _ in range(16)]
values.append(bytes([0xFF] * 16))
with open(sys.argv[2], "w") as out:
    for raw in values:
        out.write("%s %s\n" % (raw.hex(), str(uuid.UUID(bytes_le=raw)).upper()))
