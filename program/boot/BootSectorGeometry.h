// BootSectorGeometry.h -- action 8: the physical-disk definition that a FAT
// or NTFS boot sector carries (heads, sectors per track, hidden sectors,
// BIOS disk number), fixed through the element's filesystem driver.
#ifndef TARVELKIT_PROGRAM_BOOT_BOOT_SECTOR_GEOMETRY_H
#define TARVELKIT_PROGRAM_BOOT_BOOT_SECTOR_GEOMETRY_H

#include <cstdint>

// Boot-sector offsets of the fields the action reads and writes.
enum BootGeometryField {
    kBootSectorsPerTrack = 0x18,
    kBootHeads = 0x1A,
    kBootHiddenSectors = 0x1C,
    kBootDiskNumber = 0x24,
    kBootFat32DiskNumber = 0x40
};

// Where the BIOS disk number lies for a driver kind (1-4).
unsigned bootDiskNumberOffset(int driverKind);

// Whether a CHS address can reach with that many heads and sectors per
// track: 1 to 256 heads, 1 to 63 sectors.
bool isUsableGeometry(int64_t heads, int64_t sectorsPerTrack);

// Whether the summary warns that an element of sectorCount sectors from
// firstSector does not fill whole cylinders of heads x sectorsPerTrack.
bool needsCylinderNote(uint64_t sectorCount, uint64_t firstSector, uint32_t heads,
                       uint32_t sectorsPerTrack);

// The action: returns after the write, or when nothing was to change;
// every failure and cancel ends the run.
void fixBootSectorGeometry();

#endif
