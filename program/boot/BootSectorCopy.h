// BootSectorCopy.h -- action 9: a damaged FAT32 or NTFS boot sector, or
// ext2/3/4 superblock, replaced by one of the copies the filesystem keeps,
// once the program's own driver has mounted the element through it.
#ifndef TARVELKIT_PROGRAM_BOOT_BOOT_SECTOR_COPY_H
#define TARVELKIT_PROGRAM_BOOT_BOOT_SECTOR_COPY_H

#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"

class Support_Bloc;

// One copy through which a driver of driverKind (3 FAT32, 4 NTFS, 5 ext2)
// mounted the element.
struct T_DescCopieSecteurBoot
{
    uint64_t primarySector;
    uint64_t copySector;
    uint32_t sectorCount;
    int32_t driverKind;
};
typedef BasicArray<T_DescCopieSecteurBoot, T_DescCopieSecteurBoot const> T_BootSectorCopies;

// Reads the primary sectors of element from the copy and tries a driver of
// driverKind over it (for ext2, one of blockSize bytes only); when it
// mounts, the copy and its description are appended. The element's reads
// go back to the primary sectors afterwards.
void tryBootSectorCopy(Support_Bloc* element, uint64_t primarySector, uint64_t copySector,
                       uint32_t sectorCount, uint32_t blockSize, const char* description,
                       int driverKind, T_BootSectorCopies* copies, StringArray* descriptions);

// Tries every place where a copy may lie, in a fixed order: FAT32, NTFS
// (NT 4 and later, then NT 3.51 and earlier), ext2 per block size.
void findBootSectorCopies(Support_Bloc* element, T_BootSectorCopies* copies,
                          StringArray* descriptions);

// Before an ext2 superblock and its copy (1024 bytes each) are compared:
// the copy's group number becomes 0, and the fields that differ between a
// superblock and its copies (times, mount count, state) are copied into
// the primary.
void alignExt2Superblocks(unsigned char* primary, unsigned char* copy);

// The copy made ready to be written as the primary superblock: marked not
// cleanly unmounted, its checksum renewed when the volume keeps checksums.
void prepareExt2Superblock(unsigned char* copy);

// The action: returns after the copy was written; every failure or cancel
// ends the run.
void useBootSectorCopy();

#endif
