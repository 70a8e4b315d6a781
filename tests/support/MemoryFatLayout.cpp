// MemoryFatLayout.cpp -- the FAT16 layout of the memory supports.
#include "support/MemoryFatLayout.h"

T_FatLayout memoryFat16Layout()
{
    T_FatLayout layout = {};
    layout.bytesPerSector = 512;
    layout.sectorsPerCluster = 1;
    layout.reservedSectors = 1;
    layout.numberOfFats = 2;
    // Each FAT of 20 sectors is 10240 bytes, room for 5120 two-byte FAT16 entries, which covers
    // 5000 clusters plus the two reserved entries.
    layout.sectorsPerFat = 20;
    layout.clusterCount = 5000;
    layout.clusterSize = 512;
    layout.activeFatCount = 2;
    layout.activeFatIndex = 0;
    return layout;
}
