#!/usr/bin/env python3
# Reads the GPT structures of an image as the format defines them and
# prints what a test checks, one "name value" per line: the protective MBR
# entry, the primary header and the backup header it points to, with
# their CRCs checked.
import struct
import sys
import zlib

SECTOR = 512


def read(f, lba, count=1):
    f.seek(lba * SECTOR)
    return f.read(count * SECTOR)


def header(f, lba, prefix):
    data = read(f, lba)
    (signature, revision, size, crc, _, my, alternate, first, last) = struct.unpack_from(
        "<8sIIIIQQQQ", data, 0)
    (entries, count, entry_size, entries_crc) = struct.unpack_from("<QIII", data, 72)
    blank = bytearray(data[:size])
    blank[16:20] = b"\0\0\0\0"
    table = read(f, entries, (count * entry_size + SECTOR - 1) // SECTOR)[:count * entry_size]
    print("%s_signature_ok %d" % (prefix, signature == b"EFI PART"))
    print("%s_my %d" % (prefix, my))
    print("%s_alternate %d" % (prefix, alternate))
    print("%s_last_usable %d" % (prefix, last))
    print("%s_entries %d" % (prefix, entries))
    print("%s_crc_ok %d" % (prefix, zlib.crc32(bytes(blank)) & 0xFFFFFFFF == crc))
    print("%s_entries_crc_ok %d" % (prefix, zlib.crc32(table) & 0xFFFFFFFF == entries_crc))
    return alternate


def main():
    with open(sys.argv[1], "rb") as f:
        f.seek(0, 2)
        print("sectors %d" % (f.tell() // SECTOR))
        mbr = read(f, 0)
        for i in range(4):
            entry = mbr[446 + 16 * i:462 + 16 * i]
            if entry[4] == 0xEE:
                start, size = struct.unpack_from("<II", entry, 8)
                print("protective_start %d" % start)
                print("protective_size %d" % size)
                print("protective_end_chs %s" % entry[5:8].hex())
                break
        alternate = header(f, 1, "primary")
        header(f, alternate, "backup")


main()
