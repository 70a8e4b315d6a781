#!/usr/bin/env python3
"""Independent reader and writer of backup file sets: numbered files
BASE.000, BASE.001, ..., each a 104-byte header, in the first file of
filesystem types 1-5 the 20-byte restore-limits record, then data. The
data stream runs across the files; compressed data are consecutive zlib
streams of 2147483647 bytes each but the last.

usage:
  backup_set.py check BASE ORIGINAL [--max BYTES] [--zlib] [--data-out PATH]
      Checks every file (marks, version, header CRC, chaining, sizes, the
      record, the data CRC running over the whole stream, the last flag)
      and that the data, decompressed stream by stream with --zlib, equal
      the file ORIGINAL ("-" compares nothing). --data-out writes the data
      stream as stored. Prints one line per file, then "ok" or the first
      fault found.
  backup_set.py write BASE INPUT --max BYTES [--type T] [--zlib LEVEL]
                [--cut N] [--append HEX] [--seed S] [--sectors N] [--zeros N]
      Writes INPUT as a set. --cut drops the last N bytes of the data
      stream and --append adds bytes to it before the data are split, the
      headers staying consistent. --seed varies the element description so
      that two sets differ in their headers too. --sectors gives the disk's
      sector count (offset 58), so that the element can match the data.
      --zeros starts the stored stream with N zero bytes left as holes in
      the files, so that sets of gigabytes cost no disk space.
"""
import struct
import sys
import zlib

HEADER = struct.Struct("<HHBIIBBBBIQIB38sB29sH")
RECORD = struct.Struct("<QQI")
assert HEADER.size == 104 and RECORD.size == 20
FIELDS = ("startMark version lastFile dataCrc headerCrc compression option type support "
          "previousDataCrc dataOffset dataSize diskNumber disk auxiliary partition endMark").split()
FULL_STREAM = 2147483647


def pack_header(fields, crc=None):
    values = [fields[name] for name in FIELDS]
    values[FIELDS.index("headerCrc")] = 0
    raw = HEADER.pack(*values)
    if crc is None:
        crc = zlib.crc32(raw)
    values[FIELDS.index("headerCrc")] = crc
    return HEADER.pack(*values)


def file_name(base, index):
    return "%s.%03d" % (base, index)


def has_record(file_type):
    return 1 <= file_type <= 5


def check(base, original, max_size, compressed, data_out):
    data = bytearray()
    index = 0
    previous_crc = 0
    running_crc = 0
    first = None
    while True:
        try:
            with open(file_name(base, index), "rb") as f:
                raw = f.read()
        except OSError:
            return "missing file %d" % index
        if len(raw) < 104:
            return "file %d: %d bytes, no header" % (index, len(raw))
        header = dict(zip(FIELDS, HEADER.unpack(raw[:104])))
        if header["startMark"] != 0xAA55 or header["endMark"] != 0xAA55:
            return "file %d: marks %#x %#x" % (index, header["startMark"], header["endMark"])
        if header["version"] != 2:
            return "file %d: version %d" % (index, header["version"])
        if pack_header(header) != raw[:104]:
            return "file %d: bad header CRC" % index
        if first is None:
            first = header
        for name in ("compression", "option", "type", "support", "diskNumber", "disk",
                     "auxiliary", "partition"):
            if header[name] != first[name]:
                return "file %d: %s differs from the first file" % (index, name)
        start = 104
        if index == 0 and has_record(header["type"]):
            minimum, maximum, crc = RECORD.unpack(raw[104:124])
            if zlib.crc32(RECORD.pack(minimum, maximum, 0)) != crc:
                return "file 0: bad record CRC"
            start = 124
        if header["previousDataCrc"] != previous_crc:
            return "file %d: previousDataCrc %#x, expected %#x" % (
                index, header["previousDataCrc"], previous_crc)
        if header["dataOffset"] != len(data):
            return "file %d: dataOffset %d, expected %d" % (index, header["dataOffset"], len(data))
        if len(raw) != start + header["dataSize"]:
            return "file %d: %d bytes for dataSize %d" % (index, len(raw), header["dataSize"])
        chunk = raw[start:]
        running_crc = zlib.crc32(chunk, running_crc)
        if header["dataCrc"] != running_crc:
            return "file %d: dataCrc %#x, expected %#x" % (index, header["dataCrc"], running_crc)
        if header["compression"] != (1 if compressed else 0):
            return "file %d: compression %d" % (index, header["compression"])
        data += chunk
        last = header["lastFile"]
        print("file %d size %d dataSize %d last %d" % (index, len(raw), header["dataSize"], last))
        if last not in (0, 1):
            return "file %d: last flag %d" % (index, last)
        if max_size is not None:
            if last == 0 and len(raw) != max_size:
                return "file %d: %d bytes, not the maximum %d" % (index, len(raw), max_size)
            if len(raw) > max_size:
                return "file %d: %d bytes, above the maximum %d" % (index, len(raw), max_size)
        if last == 1:
            break
        if header["dataSize"] == 0:
            return "file %d: empty file before the last" % index
        previous_crc = header["dataCrc"]
        index += 1
    if index > 0 and header["dataSize"] == 0:
        return "file %d: empty last file" % index
    if data_out is not None:
        with open(data_out, "wb") as f:
            f.write(data)
    if original == "-":
        return "ok"
    if compressed:
        output = bytearray()
        rest = bytes(data)
        while True:
            inflater = zlib.decompressobj()
            try:
                piece = inflater.decompress(rest)
            except zlib.error as error:
                return "zlib: %s" % error
            if not inflater.eof:
                return "zlib: data end inside a stream"
            print("stream %d" % len(piece))
            output += piece
            rest = inflater.unused_data
            if len(piece) < FULL_STREAM:
                break
        if rest:
            return "zlib: %d bytes after the last stream" % len(rest)
        data = output
    with open(original, "rb") as f:
        if f.read() != bytes(data):
            return "data differ from the original"
    return "ok"


def zeros_crc(crc, count):
    block = bytes(min(count, 1 << 26))
    while count > 0:
        piece = min(count, len(block))
        crc = zlib.crc32(block[:piece] if piece < len(block) else block, crc)
        count -= piece
    return crc


def write(base, source, max_size, file_type, level, cut, append, seed, sectors=None, zeros=0):
    with open(source, "rb") as f:
        data = f.read()
    if level is not None:
        stored = bytearray()
        for start in range(0, max(len(data), 1), FULL_STREAM):
            stored += zlib.compress(data[start:start + FULL_STREAM], level)
        if len(data) % FULL_STREAM == 0 and len(data) > 0:
            stored += zlib.compress(b"", level)
        data = bytes(stored)
    if cut:
        data = data[:-cut]
    data += append
    header = {
        "startMark": 0xAA55, "version": 2, "lastFile": 0, "dataCrc": 0, "headerCrc": 0,
        "compression": 0 if level is None else 1, "option": 0, "type": file_type,
        "support": 1, "previousDataCrc": 0, "dataOffset": 0, "dataSize": 0,
        "diskNumber": 0x80 + seed, "disk": struct.pack("<QQQQHBBH", 15, 1023, 63,
                                                       16450560 + seed if sectors is None else sectors,
                                                       512, 0, 0, 0),
        "auxiliary": 0, "partition": bytes(29), "endMark": 0xAA55,
    }
    record = b""
    if has_record(file_type):
        record = RECORD.pack(2048, 16450560, zlib.crc32(RECORD.pack(2048, 16450560, 0)))
    # The stream is the zeros then data; offset counts in the stream.
    total = zeros + len(data)
    offset = 0
    index = 0
    running_crc = 0
    while True:
        room = max_size - 104 - (len(record) if index == 0 else 0)
        size = min(room, total - offset)
        hole = max(0, min(zeros - offset, size))
        chunk = data[max(0, offset - zeros):max(0, offset + size - zeros)]
        last = offset + size >= total
        running_crc = zlib.crc32(chunk, zeros_crc(running_crc, hole))
        header.update(lastFile=1 if last else 0, dataCrc=running_crc, dataOffset=offset,
                      dataSize=size)
        with open(file_name(base, index), "wb") as f:
            f.write(pack_header(header))
            if index == 0:
                f.write(record)
            f.seek(hole, 1)
            f.write(chunk)
            f.truncate()
        if last:
            return "ok %d" % (index + 1)
        header["previousDataCrc"] = running_crc
        offset += size
        index += 1


def main(argv):
    def option(name, default=None, convert=int):
        if name in argv:
            return convert(argv[argv.index(name) + 1])
        return default

    if len(argv) >= 4 and argv[1] == "check":
        print(check(argv[2], argv[3], option("--max"), "--zlib" in argv,
                    option("--data-out", None, str)))
        return 0
    if len(argv) >= 4 and argv[1] == "write":
        print(write(argv[2], argv[3], option("--max"), option("--type", 0), option("--zlib"),
                    option("--cut", 0), option("--append", b"", bytes.fromhex), option("--seed", 0),
                    option("--sectors"), option("--zeros", 0)))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
