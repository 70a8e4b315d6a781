// HiddenSectors.cpp -- the partition start as a boot sector can hold it.
#include "filesystems/driver/HiddenSectors.h"

uint32_t hiddenSectorsField(uint64_t firstSector)
{
    return firstSector <= 0xFFFFFFFFull ? (uint32_t)firstSector : 0;
}
