// FatBootSector.cpp -- boot-sector fields, rules and probes.
#include "filesystems/fat/FatBootSector.h"

#include "imaging/streams/LittleEndian.h"

namespace {

// Partition types that fillProbe reports: FAT12 1, FAT16 14, FAT32 12.
const uint8_t kPartitionFat12 = 0x01;
const uint8_t kPartitionFat16 = 0x0E;
const uint8_t kPartitionFat32 = 0x0C;

// n & (n - 1) clears the lowest set bit, so the result is 0 only when a single bit is set; this
// accepts 1, 2, 4 … 128 and rejects 0, 3 and 256.
bool isPowerOfTwoUpTo128(uint32_t n)
{
    return n != 0 && n <= 128 && (n & (n - 1)) == 0;
}

// The 16-bit field is used when it is non-zero, else the 32-bit one. A volume past 65535 sectors
// can only be described in the 32-bit field.
uint64_t totalSectors(const unsigned char* boot)
{
    uint16_t small = readLe16(boot + kFatTotalSectors16);
    return small != 0 ? small : readLe32(boot + kFatTotalSectors32);
}

// Fills the outputs of a probe that accepted the sector.
void fillProbe(const uint8_t* boot, bool fat32, uint8_t type, uint16_t* bytesPerSector,
               uint32_t* sectorsPerTrack, uint32_t* heads, uint8_t* mediaByte,
               uint8_t* driveNumber, uint32_t* hiddenSectors, uint8_t* partitionType)
{
    // Each output is optional, and only non-null pointers are written.
    if (bytesPerSector != nullptr)
        *bytesPerSector = readLe16(boot + kFatBytesPerSector);
    if (sectorsPerTrack != nullptr)
        *sectorsPerTrack = readLe16(boot + kFatSectorsPerTrack);
    if (heads != nullptr)
        *heads = readLe16(boot + kFatHeads);
    if (mediaByte != nullptr)
        *mediaByte = boot[kFatMediaByte];
    // The drive number sits at 36 on FAT12/16 and at 64 on FAT32, where 36 holds the 32-bit FAT
    // size instead.
    if (driveNumber != nullptr)
        *driveNumber = boot[fat32 ? kFat32DriveNumber : kFatDriveNumber];
    if (hiddenSectors != nullptr)
        *hiddenSectors = readLe32(boot + kFatHiddenSectors);
    if (partitionType != nullptr)
        *partitionType = type;
}

// The FAT12 and FAT16 probes differ only in the cluster-count range.
bool probeFat1216(const uint8_t* bytes, uint64_t byteCount, uint64_t elementBytes,
                  uint64_t minCount, uint64_t maxCount)
{
    // The plausibility test also checks that byteCount covers 512 bytes, so it must run before the
    // 12/16 rules read the sector.
    if (!isPlausibleFatBootSector(bytes, byteCount, elementBytes) ||
        !checkFat1216BootSector(bytes))
        return false;
    uint64_t count = fatClusterCount(bytes);
    return count >= minCount && count <= maxCount;
}

}  // namespace

uint32_t fatSectorsPerFat(const unsigned char* boot)
{
    // A zero 16-bit FAT size means the size is in the FAT32 field at 36.
    uint16_t small = readLe16(boot + kFatSectorsPerFat16);
    return small != 0 ? small : readLe32(boot + kFat32SectorsPerFat);
}

uint32_t fatRootDirSectors(const unsigned char* boot)
{
    // A zero sector size would divide by zero below, so the root directory counts as having no
    // sectors.
    uint32_t bytesPerSector = readLe16(boot + kFatBytesPerSector);
    if (bytesPerSector == 0)
        return 0;
    // Each root entry takes 32 bytes, and the total is rounded up to whole sectors: 224 × 32 =
    // 7168 bytes = 14 sectors of 512. On FAT32 the field is 0, which gives 0.
    uint32_t bytes = (uint32_t)readLe16(boot + kFatRootEntries) * 32;
    return (bytes + bytesPerSector - 1) / bytesPerSector;
}

uint64_t fatFirstDataSector(const unsigned char* boot)
{
    // Data starts after the reserved sectors, every FAT copy and the fixed root directory, e.g. 1
    // + 2 × 9 + 14 = 33. The cast keeps the FAT product in 64 bits.
    return readLe16(boot + kFatReservedSectors) +
           (uint64_t)boot[kFatNumberOfFats] * fatSectorsPerFat(boot) + fatRootDirSectors(boot);
}

uint64_t fatClusterCount(const unsigned char* boot)
{
    uint64_t total = totalSectors(boot);
    uint64_t first = fatFirstDataSector(boot);
    uint32_t perCluster = boot[kFatSectorsPerCluster];
    // A data area that is empty or negative, or zero sectors per cluster, gives 0 rather than an
    // underflow or a division by zero.
    if (total <= first || perCluster == 0)
        return 0;
    // Sectors left over that do not fill a cluster are dropped: 2847 data sectors at 4 per cluster
    // give 711 clusters.
    return (total - first) / perCluster;
}

uint32_t fatClusterSize(const unsigned char* boot)
{
    return (uint32_t)readLe16(boot + kFatBytesPerSector) * boot[kFatSectorsPerCluster];
}

T_FatLayout readFatLayout(const unsigned char* boot, bool fat32)
{
    T_FatLayout layout;
    layout.bytesPerSector = readLe16(boot + kFatBytesPerSector);
    layout.sectorsPerCluster = boot[kFatSectorsPerCluster];
    layout.reservedSectors = readLe16(boot + kFatReservedSectors);
    layout.numberOfFats = boot[kFatNumberOfFats];
    layout.rootEntries = readLe16(boot + kFatRootEntries);
    layout.totalSectors = totalSectors(boot);
    layout.sectorsPerFat = fatSectorsPerFat(boot);
    layout.rootDirSectors = fatRootDirSectors(boot);
    layout.firstDataSector = fatFirstDataSector(boot);
    layout.clusterCount = fatClusterCount(boot);
    layout.clusterSize = fatClusterSize(boot);
    // Extended flags exist only on FAT32. For FAT12/16 they read as 0, so every FAT copy stays
    // active.
    uint16_t flags = fat32 ? readLe16(boot + kFat32ExtendedFlags) : 0;
    // With the single-FAT bit set, only the copy numbered by the low four bits is active, so flags
    // 0x81 leave copy 1 alone active.
    if ((flags & kFat32SingleFat) != 0) {
        layout.activeFatCount = 1;
        layout.activeFatIndex = flags & 0xF;
    } else {
        layout.activeFatCount = layout.numberOfFats;
        layout.activeFatIndex = 0;
    }
    return layout;
}

bool checkFatBootSectorBase(const unsigned char* boot)
{
    if (readLe16(boot + kFatBootSignature) != 0xAA55)
        return false;
    if (!isPowerOfTwoUpTo128(boot[kFatSectorsPerCluster]))
        return false;
    if (readLe16(boot + kFatReservedSectors) == 0 || boot[kFatNumberOfFats] == 0)
        return false;
    uint32_t small = readLe16(boot + kFatTotalSectors16);
    uint32_t large = readLe32(boot + kFatTotalSectors32);
    // At least one total-sector field must be set. When both are set they must agree: 2880 and
    // 2880 pass, but 2880 and 5760 fail.
    if (small == 0 && large == 0)
        return false;
    return small == 0 || large == 0 || small == large;
}

bool checkFat1216BootSector(const unsigned char* boot)
{
    return checkFatBootSectorBase(boot) && boot[kFatExtendedSignature] == kFatExtendedSignatureValue &&
           readLe16(boot + kFatRootEntries) != 0 && readLe16(boot + kFatSectorsPerFat16) != 0;
}

bool checkFat32BootSector(const unsigned char* boot)
{
    if (!checkFatBootSectorBase(boot) || readLe16(boot + kFatRootEntries) != 0 ||
        readLe16(boot + kFatSectorsPerFat16) != 0 || readLe32(boot + kFat32SectorsPerFat) == 0 ||
        readLe16(boot + kFat32Version) != 0 ||
        boot[kFat32ExtendedSignature] != kFatExtendedSignatureValue)
        return false;
    // Valid cluster numbers run from 2 to count + 1, so with 1000 clusters the root cluster must
    // lie in [2, 1001].
    uint32_t root = readLe32(boot + kFat32RootCluster);
    return root >= 2 && root <= fatClusterCount(boot) + 1;
}

bool isPlausibleFatBootSector(const unsigned char* boot, uint64_t byteCount,
                              uint64_t elementBytes)
{
    // The size is tested before any field is read, so every read below stays within the 512 bytes.
    if (byteCount < kFatBootSectorSize)
        return false;
    uint32_t bytesPerSector = readLe16(boot + kFatBytesPerSector);
    // The element's size must be a whole number of sectors, e.g. 1474560 bytes hold 2880 sectors
    // of 512.
    if (bytesPerSector == 0 || bytesPerSector % 512 != 0 || elementBytes % bytesPerSector != 0)
        return false;
    if (!checkFatBootSectorBase(boot))
        return false;
    uint64_t elementSectors = elementBytes / bytesPerSector;
    // An unused total field is 0 and passes trivially, so the test bites only on the field in use.
    return elementSectors >= readLe16(boot + kFatTotalSectors16) &&
           elementSectors >= readLe32(boot + kFatTotalSectors32);
}

uint64_t fatMinClusterCount(FatWidth width)
{
    // The ranges touch: FAT16 starts at 4085 just after FAT12's 4084, and FAT32 starts at 65525.
    // Each count therefore fits one width.
    return width == kFat12 ? 1 : width == kFat16 ? 4085 : 65525;
}

uint64_t fatMaxClusterCount(FatWidth width)
{
    return width == kFat12 ? 4084 : width == kFat16 ? 65524 : 268435444;
}

uint32_t fatEndOfChainValue(FatWidth width)
{
    return width == kFat12 ? 0xFFF : width == kFat16 ? 0xFFFF : 0x0FFFFFFF;
}

uint32_t fatBadClusterValue(FatWidth width)
{
    // The bad-cluster value is eight below the end-of-chain value, e.g. 0xFFF7 on FAT16, just
    // under the end-of-chain range.
    return fatEndOfChainValue(width) - 8;
}

bool fatIsEndOfChain(FatWidth width, uint32_t value)
{
    // End of chain covers the top eight values, e.g. 0xFFF8 to 0xFFFF on FAT16.
    return value >= fatEndOfChainValue(width) - 7 && value <= fatEndOfChainValue(width);
}

uint64_t fatBytesNeeded(FatWidth width, uint64_t clusterCount)
{
    // Two entries come before cluster 2, hence count + 2. FAT12 with 4084 clusters needs 4086 × 12
    // = 49032 bits = 6129 bytes.
    uint64_t bits = (clusterCount + 2) * (uint64_t)width;
    return (bits + 7) / 8;
}

bool fatLayoutFitsWidth(const T_FatLayout& layout, FatWidth width)
{
    // The cast keeps sectorsPerFat × bytesPerSector from wrapping in 32 bits.
    return layout.clusterCount >= fatMinClusterCount(width) &&
           layout.clusterCount <= fatMaxClusterCount(width) &&
           (uint64_t)layout.sectorsPerFat * layout.bytesPerSector >=
               fatBytesNeeded(width, layout.clusterCount);
}

bool isMountableFatBootSector(const unsigned char* boot, FatWidth width)
{
    bool rules = width == kFat32 ? checkFat32BootSector(boot) : checkFat1216BootSector(boot);
    return rules && fatLayoutFitsWidth(readFatLayout(boot, width == kFat32), width);
}

int fatWidthOfClusterCount(uint64_t count)
{
    // Widths are tested from the narrowest up, so a count of 0 gives FAT12 and a count above the
    // FAT32 maximum gives 0.
    if (count <= fatMaxClusterCount(kFat12))
        return kFat12;
    if (count <= fatMaxClusterCount(kFat16))
        return kFat16;
    if (count <= fatMaxClusterCount(kFat32))
        return kFat32;
    return 0;
}

int fatBootSectorSectors(int sectorSize)
{
    if (sectorSize <= 0)
        return 0;
    // This is a ceiling division: 256-byte sectors need 2 to hold the 512 bytes, and 2048-byte
    // sectors need 1.
    return ((int)kFatBootSectorSize + sectorSize - 1) / sectorSize;
}

bool probeFat12BootSector(const uint8_t* bytes, uint64_t byteCount, uint64_t elementBytes,
                          uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
                          uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
                          uint8_t* partitionType)
{
    // No lower bound: a FAT12 volume may have almost no clusters.
    if (!probeFat1216(bytes, byteCount, elementBytes, 0, fatMaxClusterCount(kFat12)))
        return false;
    fillProbe(bytes, false, kPartitionFat12, bytesPerSector, sectorsPerTrack, heads, mediaByte,
              driveNumber, hiddenSectors, partitionType);
    return true;
}

bool probeFat16BootSector(const uint8_t* bytes, uint64_t byteCount, uint64_t elementBytes,
                          uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
                          uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
                          uint8_t* partitionType)
{
    // A sector with the same fields but fewer than 4085 clusters is refused here and accepted by
    // the FAT12 probe.
    if (!probeFat1216(bytes, byteCount, elementBytes, fatMinClusterCount(kFat16),
                      fatMaxClusterCount(kFat16)))
        return false;
    fillProbe(bytes, false, kPartitionFat16, bytesPerSector, sectorsPerTrack, heads, mediaByte,
              driveNumber, hiddenSectors, partitionType);
    return true;
}

bool probeFat32BootSector(const uint8_t* bytes, uint64_t byteCount, uint64_t elementBytes,
                          uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
                          uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
                          uint8_t* partitionType)
{
    // The FAT32 rules are checked inline here. Unlike checkFat32BootSector, the root cluster is
    // only required to be at least 2.
    if (!isPlausibleFatBootSector(bytes, byteCount, elementBytes))
        return false;
    if (bytes[kFat32ExtendedSignature] != kFatExtendedSignatureValue ||
        readLe16(bytes + kFatRootEntries) != 0 || readLe16(bytes + kFatSectorsPerFat16) != 0 ||
        readLe32(bytes + kFat32SectorsPerFat) == 0 || readLe16(bytes + kFat32Version) != 0 ||
        readLe32(bytes + kFat32RootCluster) < 2)
        return false;
    uint64_t count = fatClusterCount(bytes);
    // FAT32-style fields with fewer than 65525 clusters are refused.
    if (count < fatMinClusterCount(kFat32) || count > fatMaxClusterCount(kFat32))
        return false;
    fillProbe(bytes, true, kPartitionFat32, bytesPerSector, sectorsPerTrack, heads, mediaByte,
              driveNumber, hiddenSectors, partitionType);
    return true;
}
