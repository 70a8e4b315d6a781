// NtfsPattern.cpp -- the data block of pre-created NTFS files.
#include "program/actions/NtfsPattern.h"

uint32_t ntfsPatternBytes(uint32_t blockSize)
{
    if (blockSize < 4096)
        return 4096;
    if (blockSize > 65536)
        return 65536;
    return blockSize;
}

void fillNtfsPattern(uint8_t* block, size_t length)
{
    for (size_t j = 0; j < length; ++j)
        block[j] = (uint8_t)(j * (j / 256 + 1));
}
