// GptHeader.h -- the GPT header as it lies on disk, and its validity check.
#ifndef TARVELKIT_IMAGING_SUPPORTS_GPT_HEADER_H
#define TARVELKIT_IMAGING_SUPPORTS_GPT_HEADER_H

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Little-endian; the header's CRC covers headerSize bytes, which may run
// past these 92 into the rest of its sector.
struct GptHeader
{
    char signature[8];          // "EFI PART"
    uint32_t revision;          // 0x00010000
    uint32_t headerSize;
    uint32_t headerCrc;
    uint32_t reserved;
    uint64_t myLba;
    uint64_t alternateLba;
    uint64_t firstUsableLba;
    uint64_t lastUsableLba;
    uint8_t diskGuid[16];
    uint64_t entriesLba;
    uint32_t entryCount;
    uint32_t entrySize;
    uint32_t entriesCrc;
};
#pragma pack(pop)

static_assert(sizeof(GptHeader) == 92, "GPT header is 92 bytes");
static_assert(offsetof(GptHeader, entriesLba) == 72, "entry array LBA at 72");

const uint32_t kGptEntrySize = 128;

// Largest entry array accepted, in bytes: the largest block the program
// can allocate to read it.
const uint64_t kGptLargestEntryArray = 0x7FFFFFBF;

// True when header, read from sector myLba, is a valid GPT header. header
// points to the whole sector (sectorSize bytes). primary is null when the
// primary header itself is checked, else the primary header, against which
// the backup header is checked.
bool checkGptHeader(const GptHeader* header, unsigned sectorSize, uint64_t myLba,
                    const GptHeader* primary);

#endif
