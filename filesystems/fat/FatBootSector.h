// FatBootSector.h -- the FAT boot sector: its fields, the values derived
// from them, the rules a mountable one keeps, and the probes that tell a
// FAT12, FAT16 or FAT32 boot sector from its bytes alone.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_BOOT_SECTOR_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_BOOT_SECTOR_H

#include <cstddef>
#include <cstdint>

// Byte offsets in sector 0, little-endian.
enum FatBootOffset {
    kFatBytesPerSector = 11,
    kFatSectorsPerCluster = 13,
    kFatReservedSectors = 14,
    kFatNumberOfFats = 16,
    kFatRootEntries = 17,
    kFatTotalSectors16 = 19,
    kFatMediaByte = 21,
    kFatSectorsPerFat16 = 22,
    kFatSectorsPerTrack = 24,
    kFatHeads = 26,
    kFatHiddenSectors = 28,
    kFatTotalSectors32 = 32,
    kFatDriveNumber = 36,
    kFatExtendedSignature = 38,
    kFatLabel = 43,
    kFat32SectorsPerFat = 36,
    kFat32ExtendedFlags = 40,
    kFat32Version = 42,
    kFat32RootCluster = 44,
    kFat32InfoSector = 48,
    kFat32BackupBootSector = 50,
    kFat32DriveNumber = 64,
    kFat32ExtendedSignature = 66,
    kFat32Label = 71,
    kFatBootSignature = 510
};

const size_t kFatBootSectorSize = 512;
const uint8_t kFatExtendedSignatureValue = 0x29;
// Extended flags of FAT32: only the FAT of index flags & 0xF is active.
const uint16_t kFat32SingleFat = 0x80;

// The values of a boot sector that the driver works with, taken once.
struct T_FatLayout
{
    uint32_t bytesPerSector;
    uint32_t sectorsPerCluster;
    uint32_t reservedSectors;
    uint32_t numberOfFats;
    uint32_t rootEntries;
    uint64_t totalSectors;       // the 16-bit field, or the 32-bit one when it is 0
    uint32_t sectorsPerFat;      // the 16-bit field, or the FAT32 one when it is 0
    uint32_t rootDirSectors;
    uint64_t firstDataSector;
    uint64_t clusterCount;       // 0 when the data area is empty or negative
    uint32_t clusterSize;        // bytes
    uint32_t activeFatCount;
    uint32_t activeFatIndex;
};

// Reads the fields of a 512-byte copy; fat32 chooses how the extended
// flags are read (they exist on FAT32 only).
T_FatLayout readFatLayout(const unsigned char* boot, bool fat32);

uint32_t fatSectorsPerFat(const unsigned char* boot);
uint32_t fatRootDirSectors(const unsigned char* boot);
uint64_t fatFirstDataSector(const unsigned char* boot);
uint64_t fatClusterCount(const unsigned char* boot);
uint32_t fatClusterSize(const unsigned char* boot);

// The rules of every width: the 0xAA55 mark, sectors per cluster a power
// of two up to 128, reserved sectors and FAT count non-zero, exactly one
// total-sector field non-zero or both equal. Bytes per sector are not
// looked at.
bool checkFatBootSectorBase(const unsigned char* boot);
// FAT12 and FAT16 add the extended signature at 38, root entries and a
// 16-bit FAT size.
bool checkFat1216BootSector(const unsigned char* boot);
// FAT32 adds no root entries and no 16-bit FAT size, a 32-bit one,
// version 0, a root cluster in [2, count + 1] and the signature at 66.
bool checkFat32BootSector(const unsigned char* boot);

// The checks that let a support learn its geometry from a first sector:
// the base rules, and bytes per sector a multiple of 512 that divides the
// element's size, which holds the total sectors.
bool isPlausibleFatBootSector(const unsigned char* boot, uint64_t byteCount,
                              uint64_t elementBytes);

// The three widths of the FAT.
enum FatWidth { kFat12 = 12, kFat16 = 16, kFat32 = 32 };

// Cluster counts of each width, entry values and FAT sizes.
uint64_t fatMinClusterCount(FatWidth width);
uint64_t fatMaxClusterCount(FatWidth width);
uint32_t fatEndOfChainValue(FatWidth width);   // the one written
uint32_t fatBadClusterValue(FatWidth width);
bool fatIsEndOfChain(FatWidth width, uint32_t value);
// Bytes the FAT needs for count + 2 entries.
uint64_t fatBytesNeeded(FatWidth width, uint64_t clusterCount);
// The width whose cluster-count range holds count (no lower bound for
// FAT12), 0 when none does.
int fatWidthOfClusterCount(uint64_t count);

// The rules of a layout the driver of that width mounts: a cluster count
// in the width's range, and FATs that hold an entry for every cluster.
bool fatLayoutFitsWidth(const T_FatLayout& layout, FatWidth width);
// What that driver asks of a boot sector whatever the element: the width's
// own rules above and fatLayoutFitsWidth. The element adds its sector size,
// geometry, media byte and size.
bool isMountableFatBootSector(const unsigned char* boot, FatWidth width);

// Sectors of that size holding the first 512 bytes.
int fatBootSectorSectors(int sectorSize);

// The driver-kind probes: true when bytes hold a boot sector of that width
// on an element of elementBytes, and then each output that is not null is
// filled. Partition types: FAT12 1, FAT16 14, FAT32 12.
bool probeFat12BootSector(const uint8_t* bytes, uint64_t byteCount, uint64_t elementBytes,
                          uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
                          uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
                          uint8_t* partitionType);
bool probeFat16BootSector(const uint8_t* bytes, uint64_t byteCount, uint64_t elementBytes,
                          uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
                          uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
                          uint8_t* partitionType);
bool probeFat32BootSector(const uint8_t* bytes, uint64_t byteCount, uint64_t elementBytes,
                          uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
                          uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
                          uint8_t* partitionType);

#endif
