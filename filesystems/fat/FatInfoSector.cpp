// FatInfoSector.cpp -- the FAT32 information sector.
#include "filesystems/fat/FatInfoSector.h"

#include "imaging/streams/LittleEndian.h"

namespace {

const uint32_t kLeadSignature = 0x41615252;
const uint32_t kStructureSignature = 0x61417272;
const uint32_t kTrailSignature = 0xAA550000;
const int kLeadOffset = 0;
const int kStructureOffset = 484;
const int kFreeCountOffset = 488;
const int kNextFreeOffset = 492;
const int kTrailOffset = 508;

}  // namespace

// All three signatures must match, at offsets 0, 484 and 508, or the sector is refused.
bool fatInfoSignaturesMatch(const unsigned char* sector)
{
    return readLe32(sector + kLeadOffset) == kLeadSignature &&
           readLe32(sector + kStructureOffset) == kStructureSignature &&
           readLe32(sector + kTrailOffset) == kTrailSignature;
}

uint32_t fatInfoFreeCount(const unsigned char* sector)
{
    return readLe32(sector + kFreeCountOffset);
}

void setFatInfoHints(unsigned char* sector, uint32_t freeCount, uint32_t nextFree)
{
    // Both hints are written together: the free count at 488 and the next free cluster at 492.
    writeLe32(sector + kFreeCountOffset, freeCount);
    writeLe32(sector + kNextFreeOffset, nextFree);
}
