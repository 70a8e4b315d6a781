#!/usr/bin/env python3
"""Crafts and reads partition-table images for the partition-table tests.

usage: partition_images.py COMMAND IMAGE

Commands that craft (each writes IMAGE):
  two-extended   two extended partitions with logical chains, the second
                 chain ended by a record whose first entry is empty
  many-logicals  an extended partition with a chain of 300 logicals
  overlap        two primaries that share one sector
  past-end       a primary that ends one sector past the disk
  fits           the same primary one sector shorter
  chs16          two primaries whose CHS ends agree on 16 heads, 63 sectors
  chs-disagree   the same, the second with CHS values of 255 heads
  logical-fits   a logical partition that ends with its extended one
  logical-past   the same logical partition one sector longer
  loop           an extended chain of records that make no partition and
                 link back to the first record
  no-mark        an MBR whose sector lacks the 0xAA55 mark
  gpt-filter     (on an sgdisk image) entry 2 loses its unique GUID and
                 entry 3 ends past the last usable LBA, CRCs mended
  gpt-backup-byte  (on an sgdisk image) one byte of the backup array
                 changed, CRCs left
  gpt-far-array  a protective MBR and a GPT whose primary array lies at
                 LBA 2^33, on a sparse image of about 4 TiB

Commands that read:
  sfdisk-dump    sfdisk -J's partitions, one line each:
                 "number start size type" (type as sfdisk gives it)
"""
import json
import os
import struct
import subprocess
import sys
import uuid
import zlib

SECTOR = 512


def chs(lba, heads=255):
    """Cylinder-head-sector bytes of an LBA on a disk of 63 sectors per
    track and the given heads."""
    cylinder = lba // (heads * 63)
    head = (lba // 63) % heads
    sector = lba % 63 + 1
    if cylinder > 1023:
        cylinder, head, sector = 1023, 254, 63
    return bytes([head, sector | ((cylinder >> 2) & 0xC0), cylinder & 0xFF])


def entry(ptype, first, count, absolute_first=None, heads=255):
    """A 16-byte entry; the CHS values come from the absolute sectors."""
    if ptype == 0:
        return bytes(16)
    start = first if absolute_first is None else absolute_first
    return (bytes([0]) + chs(start, heads) + bytes([ptype]) + chs(start + count - 1, heads)
            + struct.pack('<II', first, count))


def boot_record(entries):
    sector = bytearray(SECTOR)
    for i, e in enumerate(entries):
        sector[446 + 16 * i:446 + 16 * (i + 1)] = e
    sector[510:512] = b'\x55\xAA'
    return sector


def write_image(path, sectors, records):
    with open(path, 'wb') as f:
        f.truncate(sectors * SECTOR)
        for lba, data in records.items():
            f.seek(lba * SECTOR)
            f.write(data)


def two_extended(path):
    mbr = boot_record([entry(0x05, 2048, 20480), entry(0x0F, 30720, 20480),
                       entry(0x83, 60000, 10000)])
    records = {0: mbr}
    # First chain: logicals at 2048+63 and 12288+63.
    records[2048] = boot_record([entry(0x83, 63, 8000, 2111),
                                 entry(0x05, 10240, 10240, 12288)])
    records[12288] = boot_record([entry(0x07, 63, 8000, 12351)])
    # Second chain: logicals at 30720+2048 and 40960+2048, then a record
    # whose first entry is empty: its second entry must not be followed.
    records[30720] = boot_record([entry(0x0C, 2048, 4000, 32768),
                                  entry(0x05, 10240, 6000, 40960)])
    records[40960] = boot_record([entry(0x83, 2048, 2000, 43008),
                                  entry(0x05, 14336, 4000, 45056)])
    records[45056] = boot_record([entry(0, 0, 0), entry(0x05, 16384, 2000, 47104)])
    records[47104] = boot_record([entry(0x83, 63, 1000, 47167)])
    write_image(path, 100000, records)


def many_logicals(path):
    """An extended partition whose chain holds 300 logical partitions."""
    records = {0: boot_record([entry(0x05, 2048, 300 * 1000)])}
    for k in range(300):
        ebr = 2048 + k * 1000
        link = entry(0x05, (k + 1) * 1000, 1000, ebr + 1000) if k < 299 else entry(0, 0, 0)
        records[ebr] = boot_record([entry(0x83, 63, 900, ebr + 63), link])
    write_image(path, 2048 + 300 * 1000 + 100, records)


def overlap(path):
    write_image(path, 40000, {0: boot_record([entry(0x83, 2048, 10000),
                                              entry(0x07, 12047, 10000)])})


def past_end(path, count):
    write_image(path, 20000, {0: boot_record([entry(0x83, 2048, count)])})


def logical_end(path, count):
    """One logical partition at 63 sectors into an extended partition of
    10000 sectors, count sectors long: 9937 end together."""
    write_image(path, 20000, {0: boot_record([entry(0x05, 2048, 10000)]),
                              2048: boot_record([entry(0x83, 63, count, 2111)])})


def loop(path):
    # Record A at 2048 links (entry 1) to B at 6144, which links back to A.
    mbr = boot_record([entry(0x05, 2048, 20000)])
    records = {0: mbr,
               2048: boot_record([entry(0x05, 4096, 4096, 6144)]),
               6144: boot_record([entry(0x05, 0, 4096, 2048)])}
    write_image(path, 40000, records)


def chs_ends(path, second_heads):
    """Two primaries ending on cylinder boundaries of a 16-head disk; the
    second one's CHS values follow second_heads instead."""
    cylinder = 16 * 63
    write_image(path, 100 * cylinder, {0: boot_record([
        entry(0x83, 63, 10 * cylinder - 63, heads=16),
        entry(0x07, 10 * cylinder, 20 * cylinder, heads=second_heads)])})


def no_mark(path):
    sector = boot_record([entry(0x83, 2048, 10000)])
    sector[510:512] = b'\0\0'
    write_image(path, 20000, {0: sector})


def read_header(f, lba):
    f.seek(lba * SECTOR)
    return bytearray(f.read(SECTOR))


def header_fields(h):
    size, = struct.unpack_from('<I', h, 12)
    my_lba, alternate, first_usable, last_usable = struct.unpack_from('<QQQQ', h, 24)
    entries_lba, count, entry_size = struct.unpack_from('<QII', h, 72)
    return dict(size=size, my=my_lba, alternate=alternate, first=first_usable,
                last=last_usable, entries=entries_lba, count=count, entry_size=entry_size)


def seal_header(h, entries_crc):
    fields = header_fields(h)
    struct.pack_into('<I', h, 88, entries_crc)
    struct.pack_into('<I', h, 16, 0)
    struct.pack_into('<I', h, 16, zlib.crc32(bytes(h[:fields['size']])) & 0xFFFFFFFF)


def gpt_filter(path):
    with open(path, 'r+b') as f:
        primary = read_header(f, 1)
        p = header_fields(primary)
        backup = read_header(f, p['alternate'])
        b = header_fields(backup)
        length = p['count'] * p['entry_size']
        f.seek(p['entries'] * SECTOR)
        array = bytearray(f.read(length))
        array[128 + 16:128 + 32] = bytes(16)                       # entry 2
        struct.pack_into('<Q', array, 256 + 40, p['last'] + 1)     # entry 3
        crc = zlib.crc32(bytes(array)) & 0xFFFFFFFF
        for lba in (p['entries'], b['entries']):
            f.seek(lba * SECTOR)
            f.write(array)
        seal_header(primary, crc)
        seal_header(backup, crc)
        f.seek(SECTOR)
        f.write(primary)
        f.seek(p['alternate'] * SECTOR)
        f.write(backup)


def gpt_backup_byte(path):
    with open(path, 'r+b') as f:
        p = header_fields(read_header(f, 1))
        b = header_fields(read_header(f, p['alternate']))
        at = b['entries'] * SECTOR + 56          # first byte of entry 1's name
        f.seek(at)
        old = f.read(1)[0]
        f.seek(at)
        f.write(bytes([old ^ 0x20]))


def gpt_header(my_lba, alternate, first, last, entries_lba, count, entries_crc, disk_guid):
    h = bytearray(SECTOR)
    h[0:8] = b'EFI PART'
    struct.pack_into('<IIII', h, 8, 0x00010000, 92, 0, 0)
    struct.pack_into('<QQQQ', h, 24, my_lba, alternate, first, last)
    h[56:72] = disk_guid
    struct.pack_into('<QII', h, 72, entries_lba, count, 128)
    seal_header(h, entries_crc)
    return h


def gpt_far_array(path):
    count = 128
    array_sectors = count * 128 // SECTOR
    entries = 1 << 33
    first = entries + array_sectors
    last = first + 1000
    backup_entries = last + 1
    alternate = backup_entries + array_sectors
    sectors = alternate + 1
    array = bytearray(count * 128)
    array[0:16] = uuid.UUID('0FC63DAF-8483-4772-8E79-3D69D8477DE4').bytes_le
    array[16:32] = uuid.uuid4().bytes_le
    struct.pack_into('<QQ', array, 32, first, first + 500)
    crc = zlib.crc32(bytes(array)) & 0xFFFFFFFF
    guid = uuid.uuid4().bytes_le
    records = {
        0: boot_record([entry(0xEE, 1, 0xFFFFFFFF)]),
        1: gpt_header(1, alternate, first, last, entries, count, crc, guid),
        entries: bytes(array),
        backup_entries: bytes(array),
        alternate: gpt_header(alternate, 1, first, last, backup_entries, count, crc, guid),
    }
    write_image(path, sectors, records)


def sfdisk_dump(path):
    table = json.loads(subprocess.check_output(['sfdisk', '-J', path]))['partitiontable']
    for p in table.get('partitions', []):
        number = int(p['node'][len(path):])
        print(number, p['start'], p['size'], p['type'])


def main():
    command, path = sys.argv[1], sys.argv[2]
    crafts = {
        'two-extended': two_extended, 'overlap': overlap,
        'past-end': lambda p: past_end(p, 17953), 'fits': lambda p: past_end(p, 17952),
        'logical-fits': lambda p: logical_end(p, 9937),
        'logical-past': lambda p: logical_end(p, 9938),
        'loop': loop, 'many-logicals': many_logicals, 'chs16': lambda p: chs_ends(p, 16),
        'chs-disagree': lambda p: chs_ends(p, 255), 'no-mark': no_mark, 'gpt-filter': gpt_filter,
        'gpt-backup-byte': gpt_backup_byte, 'gpt-far-array': gpt_far_array,
        'sfdisk-dump': sfdisk_dump,
    }
    crafts[command](path)


if __name__ == '__main__':
    main()
