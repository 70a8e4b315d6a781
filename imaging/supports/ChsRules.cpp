// ChsRules.cpp -- CHS word packing and size barriers.
#include "imaging/supports/ChsRules.h"

void unpackChsWord(uint16_t word, unsigned* sector, unsigned* cylinder)
{
    *sector = word & 0x3F;
    *cylinder = (word >> 8) + ((word & 0xC0u) << 2);
}

uint16_t packChsCylinderSector(unsigned sector, unsigned cylinder)
{
    return (uint16_t)((cylinder << 8) + (sector & 0x3F) + ((cylinder & 0x300) >> 2));
}

static const uint64_t kChsLimits[] = {
    0xFBFFFF,    // 1024 x 256 x 63 sectors - 1 (7.875 GiB)
    0x3EFFFFF,   // 4096 x 256 x 63 sectors - 1 (31.5 GiB)
    0xFFFFFFF,   // 2^28 sectors - 1 (128 GiB)
};

bool crossesChsLimit(uint64_t oldCount, uint64_t newCount)
{
    for (uint64_t limit : kChsLimits)
        if (oldCount <= limit && limit < newCount)
            return true;
    return false;
}
