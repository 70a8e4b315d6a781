// FatInfoSector.h -- the FAT32 information sector: its three signatures
// and the free-cluster hints the flush keeps in it.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_INFO_SECTOR_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_INFO_SECTOR_H

#include <cstdint>

// The value both hints get when they cannot be trusted.
const uint32_t kFatInfoUnknown = 0xFFFFFFFF;

// Lead, structure and trail signatures all in place.
bool fatInfoSignaturesMatch(const unsigned char* sector);
uint32_t fatInfoFreeCount(const unsigned char* sector);
void setFatInfoHints(unsigned char* sector, uint32_t freeCount, uint32_t nextFree);

#endif
