// HiddenSectors.h -- the boot-sector field that tells a FAT or NTFS volume
// the first sector of its partition on the disk.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_HIDDEN_SECTORS_H
#define TARVELKIT_FILESYSTEMS_DRIVER_HIDDEN_SECTORS_H

#include <cstdint>

// The 32-bit value to store for a partition that starts at firstSector.
// A start past the field's reach is stored as 0, "not known", as the
// formatting tools do for a volume whose start they cannot record: its
// low 32 bits would name another sector of the disk.
uint32_t hiddenSectorsField(uint64_t firstSector);

#endif
