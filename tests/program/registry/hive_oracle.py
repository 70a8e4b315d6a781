#!/usr/bin/env python3
"""Registry hive oracle: writes hive files from a JSON description, and
reads values back by path, on its own, for the tests to judge the program.

usage:
  hive_oracle.py build DESCRIPTION.json OUT
  hive_oracle.py read HIVE KEYPATH VALUENAME     -> data in hex, or "missing"
  hive_oracle.py locate HIVE KEYPATH VALUENAME   -> "record data length" offsets
  hive_oracle.py key HIVE KEYPATH                -> file offset of the key record

Description: {"root": KEY, "first_bin_size": 4096, "bad_check": false}
KEY:   {"name": str, "list": "lf"|"lh"|"li"|"ri", "ri_split": [n, ...],
        "subkey_count": int (written in place of the true count),
        "values": [VALUE], "subkeys": [KEY]}
VALUE: {"name": str ("" unnamed), "type": int, "hex": str, "text": str
        (UTF-16 text with its terminating zero, in place of hex)}

Layout: base block of 4096 bytes, then bins. The first bin is 4096 bytes
and starts with the root key; later cells go to further bins of 4096
bytes or more. Every offset kept in a record counts from the first bin and
names a cell's 4-byte size (negative while the cell is in use)."""
import json
import struct
import sys

BIN_BASE = 4096


class Writer:
    def __init__(self):
        self.bins = []          # [start (relative), bytearray]
        self.new_bin(4096)

    def new_bin(self, size):
        start = sum(len(b) for _, b in self.bins)
        data = bytearray(size)
        data[0:4] = b"hbin"
        struct.pack_into("<II", data, 4, start, size)
        self.bins.append([start, data, 32])

    def cell(self, payload):
        """Places a cell holding payload; returns its offset."""
        size = (len(payload) + 4 + 7) & ~7
        start, data, used = self.bins[-1]
        if used + size > len(data):
            self.close_bin()
            self.new_bin(max(4096, (size + 32 + 4095) & ~4095))
            start, data, used = self.bins[-1]
        struct.pack_into("<i", data, used, -size)
        data[used + 4:used + 4 + len(payload)] = payload
        self.bins[-1][2] = used + size
        return start + used

    def patch(self, offset, fmt, *values):
        for start, data, _ in self.bins:
            if start <= offset < start + len(data):
                struct.pack_into(fmt, data, offset - start, *values)
                return
        raise ValueError("offset outside the bins")

    def close_bin(self):
        start, data, used = self.bins[-1]
        if used < len(data):   # the rest of the bin is one free cell
            struct.pack_into("<i", data, used, len(data) - used)

    def image(self):
        self.close_bin()
        return b"".join(bytes(data) for _, data, _ in self.bins)


def name_hash(name):
    value = 0
    for ch in name.upper():
        value = (value * 37 + ord(ch)) & 0xFFFFFFFF
    return value


def value_data(value):
    if "text" in value:
        return (value["text"] + "\0").encode("utf-16-le")
    return bytes.fromhex(value.get("hex", ""))


def write_value(w, value):
    name = value["name"].encode("latin-1")
    data = value_data(value)
    if len(data) <= 4:
        length = len(data) | 0x80000000
        field = data.ljust(4, b"\0")
    else:
        length = len(data)
        field = struct.pack("<I", w.cell(data))
    record = b"vk" + struct.pack("<HI", len(name), length) + field
    record += struct.pack("<IHH", value.get("type", 3), 1 if name else 0, 0) + name
    return w.cell(record)


def write_key(w, key, parent, security, root=False):
    name = key["name"].encode("latin-1")
    flags = 0x2C if root else 0x20
    record = bytearray(76 + len(name))
    record[0:2] = b"nk"
    struct.pack_into("<H", record, 2, flags)
    struct.pack_into("<H", record, 72, len(name))
    record[76:] = name
    offset = w.cell(bytes(record))   # the root is the first cell of the first bin
    if security is None:
        security = write_security(w)
    subkeys = [write_key(w, k, offset, security) for k in key.get("subkeys", [])]
    names = [k["name"] for k in key.get("subkeys", [])]
    values = [write_value(w, v) for v in key.get("values", [])]
    list_offset = write_list(w, key.get("list", "lf"), key.get("ri_split"), subkeys, names)
    value_list = w.cell(b"".join(struct.pack("<I", v) for v in values)) if values else 0xFFFFFFFF
    count = key.get("subkey_count", len(subkeys))
    base = offset + 4
    w.patch(base + 4, "<Q", 0x01D0000000000000)
    w.patch(base + 16, "<IIIIIIII", parent, count, 0, list_offset, 0xFFFFFFFF,
            len(values), value_list, security)
    w.patch(base + 48, "<I", 0xFFFFFFFF)
    return offset


def write_list(w, kind, split, offsets, names):
    if not offsets and not split:
        return 0xFFFFFFFF
    if kind in ("lf", "lh"):
        entries = b""
        for o, n in zip(offsets, names):
            hint = name_hash(n) if kind == "lh" else struct.unpack("<I", n.encode("latin-1")[:4].ljust(4, b"\0"))[0]
            entries += struct.pack("<II", o, hint)
        return w.cell(kind.encode() + struct.pack("<H", len(offsets)) + entries)
    if kind == "li":
        return w.cell(b"li" + struct.pack("<H", len(offsets)) + b"".join(struct.pack("<I", o) for o in offsets))
    if kind == "ri":
        leaves, at = [], 0
        for n in split:
            part = offsets[at:at + n]
            at += n
            leaves.append(w.cell(b"li" + struct.pack("<H", len(part)) + b"".join(struct.pack("<I", o) for o in part)))
        return w.cell(b"ri" + struct.pack("<H", len(leaves)) + b"".join(struct.pack("<I", o) for o in leaves))
    raise ValueError(kind)


def write_security(w):
    descriptor = struct.pack("<BBHIIII", 1, 0, 0x8004, 0, 0, 0, 0)
    offset = w.cell(b"sk" + b"\0\0" + b"\0" * 8 + struct.pack("<II", 1, len(descriptor)) + descriptor)
    w.patch(offset + 8, "<II", offset, offset)
    return offset


def build(description, out):
    w = Writer()
    write_key(w, description["root"], 0xFFFFFFFF, None, root=True)
    bins = w.image()
    first = description.get("first_bin_size", 4096)
    bins = bins[:8] + struct.pack("<I", first) + bins[12:]
    base = bytearray(4096)
    base[0:4] = b"regf"
    struct.pack_into("<IIQIIIIIII", base, 4, 1, 1, 0, 1, 5, 0, 1, 0x20, len(bins), 1)
    base[48:48 + 16] = "SYSTEM".encode("utf-16-le").ljust(16, b"\0")
    check = 0
    for i in range(127):
        check ^= struct.unpack_from("<I", base, 4 * i)[0]
    if description.get("bad_check"):
        check ^= 1
    struct.pack_into("<I", base, 508, check)
    with open(out, "wb") as f:
        f.write(bytes(base) + bins)


class Reader:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        if self.data[0:4] != b"regf":
            raise ValueError("not a hive")

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def record(self, stored):
        return BIN_BASE + stored + 4

    def subkeys(self, key):
        count = self.u32(key + 20)
        if count == 0:
            return []
        lst = self.record(self.u32(key + 28))
        sig, n = self.data[lst:lst + 2], self.u16(lst + 2)
        if sig in (b"lf", b"lh"):
            return [self.record(self.u32(lst + 4 + 8 * i)) for i in range(n)]
        if sig == b"li":
            return [self.record(self.u32(lst + 4 + 4 * i)) for i in range(n)]
        if sig == b"ri":
            out = []
            for i in range(n):
                leaf = self.record(self.u32(lst + 4 + 4 * i))
                out += [self.record(self.u32(leaf + 4 + 4 * j)) for j in range(self.u16(leaf + 2))]
            return out
        raise ValueError("unknown list")

    def name(self, key):
        length = self.u16(key + 72)
        return self.data[key + 76:key + 76 + length]

    def find(self, path):
        key = BIN_BASE + 32 + 4
        for part in [p for p in path.split("\\") if p]:
            key = next((k for k in self.subkeys(key) if self.name(k) == part.encode("latin-1")), None)
            if key is None:
                return None
        return key

    def value(self, key, wanted):
        count = self.u32(key + 36)
        table = self.record(self.u32(key + 40))
        for i in range(count):
            vk = self.record(self.u32(table + 4 * i))
            name = self.data[vk + 20:vk + 20 + self.u16(vk + 2)]
            if name == wanted.encode("latin-1"):
                length = self.u32(vk + 4) & 0x7FFFFFFF
                if length <= 4:
                    return vk, None, self.data[vk + 8:vk + 8 + length]
                at = self.record(self.u32(vk + 8))
                return vk, at, self.data[at:at + length]
        return None


def main():
    command = sys.argv[1]
    if command == "build":
        build(json.load(open(sys.argv[2])), sys.argv[3])
        return
    reader = Reader(sys.argv[2])
    key = reader.find(sys.argv[3])
    if command == "key":
        print(key if key is not None else "missing")
        return
    found = reader.value(key, sys.argv[4]) if key is not None else None
    if found is None:
        print("missing")
    elif command == "read":
        print(found[2].hex())
    else:
        print("%d %d %d" % (found[0], found[1] if found[1] is not None else -1, len(found[2])))


main()
