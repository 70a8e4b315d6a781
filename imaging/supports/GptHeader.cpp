// GptHeader.cpp -- validity check of a primary or backup GPT header.
#include "imaging/supports/GptHeader.h"

#include <cstring>
#include <zlib.h>

static const uint32_t kGptRevision = 0x00010000;
static const uint32_t kGptMinimumHeaderSize = 92;

// Sectors taken by the entry array, rounded up. Computed in 64 bits: 2^25
// entries or more must not wrap to a small array that passes the checks
// and is then read past its end.
static uint64_t entryArraySectors(const GptHeader& header, unsigned sectorSize)
{
    uint64_t bytes = (uint64_t)header.entryCount * kGptEntrySize;
    return (bytes + sectorSize - 1) / sectorSize;
}

// True when an array of sectors starting at first ends at or before limit.
// Written without first + sectors, which a crafted LBA could wrap.
static bool endsBy(uint64_t first, uint64_t sectors, uint64_t limit)
{
    return sectors <= limit && first <= limit - sectors;
}

static bool crcMatches(const GptHeader& header)
{
    // The CRC runs over headerSize bytes with its own field taken as 0;
    // the caller's sector is left as it is.
    static const uint8_t zeros[4] = { 0, 0, 0, 0 };
    const Bytef* bytes = (const Bytef*)&header;
    const size_t crcOffset = offsetof(GptHeader, headerCrc);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, bytes, (uInt)crcOffset);
    crc = crc32(crc, zeros, sizeof(zeros));
    crc = crc32(crc, bytes + crcOffset + 4, (uInt)(header.headerSize - crcOffset - 4));
    return (uint32_t)crc == header.headerCrc;
}

bool checkGptHeader(const GptHeader* header, unsigned sectorSize, uint64_t myLba,
                    const GptHeader* primary)
{
    const GptHeader& h = *header;
    if (memcmp(h.signature, "EFI PART", 8) != 0 || h.revision != kGptRevision || h.reserved != 0)
        return false;
    if (h.headerSize < kGptMinimumHeaderSize || h.headerSize > sectorSize)
        return false;
    if (h.firstUsableLba > h.lastUsableLba || h.myLba != myLba || h.entrySize != kGptEntrySize)
        return false;

    if ((uint64_t)h.entryCount * kGptEntrySize > kGptLargestEntryArray)
        return false;
    const uint64_t arraySectors = entryArraySectors(h, sectorSize);
    if (primary == nullptr) {
        if (h.entriesLba <= 1 || !endsBy(h.entriesLba, arraySectors, h.firstUsableLba))
            return false;
    } else {
        const GptHeader& p = *primary;
        if (h.headerSize != p.headerSize || h.firstUsableLba != p.firstUsableLba
            || h.lastUsableLba != p.lastUsableLba || memcmp(h.diskGuid, p.diskGuid, 16) != 0
            || h.entryCount != p.entryCount || h.entriesCrc != p.entriesCrc
            || p.entrySize != kGptEntrySize)
            return false;
        if (h.entriesLba <= h.lastUsableLba || h.alternateLba != 1
            || !endsBy(h.entriesLba, arraySectors, myLba))
            return false;
    }
    return crcMatches(h);
}
