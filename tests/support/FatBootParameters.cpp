// FatBootParameters.cpp -- the FAT boot-sector doubles.
#include "support/FatBootParameters.h"

#include <cstring>

#include "imaging/io/DriverManager.h"

namespace {

// Little-endian: the bytes 0x34 0x12 read as 0x1234.
uint16_t u16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return (uint32_t)u16(p) | (uint32_t)u16(p + 2) << 16; }

// The number of sectors that cover 512 bytes, rounded up: 1 for 512 or 4096 bytes a sector, 2 for
// 256.
int detection(int sectorSize)
{
    return (512 + sectorSize - 1) / sectorSize;
}

// labelOffset: 54 for FAT12 and FAT16, 82 for FAT32; driveOffset 36 or 64.
bool readBpb(const uint8_t* bytes, uint64_t byteCount, const char* label, size_t labelOffset,
             size_t driveOffset, uint8_t type, uint16_t* bytesPerSector, uint32_t* sectorsPerTrack,
             uint32_t* heads, uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
             uint8_t* partitionType)
{
    // A sector is rejected when shorter than 512 bytes, when its last two bytes are not 0x55 0xAA,
    // or when the eight label bytes differ, so labels are compared space-padded.
    if (byteCount < 512 || u16(bytes + 510) != 0xAA55 || memcmp(bytes + labelOffset, label, 8) != 0)
        return false;
    // Each output is optional and skipped when null; the fields come from offsets 11, 24, 26, 21
    // and 28 of the BIOS parameter block.
    if (bytesPerSector != nullptr)
        *bytesPerSector = u16(bytes + 11);
    if (sectorsPerTrack != nullptr)
        *sectorsPerTrack = u16(bytes + 24);
    if (heads != nullptr)
        *heads = u16(bytes + 26);
    if (mediaByte != nullptr)
        *mediaByte = bytes[21];
    if (hiddenSectors != nullptr)
        *hiddenSectors = u32(bytes + 28);
    if (driveNumber != nullptr)
        *driveNumber = bytes[driveOffset];
    // The partition type is fixed for each kind, not read from the sector.
    if (partitionType != nullptr)
        *partitionType = type;
    return true;
}

bool fat12(const uint8_t* b, uint64_t n, uint64_t, uint16_t* bps, uint32_t* spt, uint32_t* h,
           uint8_t* m, uint8_t* d, uint32_t* hid, uint8_t* t)
{
    // The third size argument is ignored by all three kinds.
    return readBpb(b, n, "FAT12   ", 54, 36, 0x01, bps, spt, h, m, d, hid, t);
}

bool fat16(const uint8_t* b, uint64_t n, uint64_t, uint16_t* bps, uint32_t* spt, uint32_t* h,
           uint8_t* m, uint8_t* d, uint32_t* hid, uint8_t* t)
{
    return readBpb(b, n, "FAT16   ", 54, 36, 0x0E, bps, spt, h, m, d, hid, t);
}

bool fat32(const uint8_t* b, uint64_t n, uint64_t, uint16_t* bps, uint32_t* spt, uint32_t* h,
           uint8_t* m, uint8_t* d, uint32_t* hid, uint8_t* t)
{
    return readBpb(b, n, "FAT32   ", 82, 64, 0x0C, bps, spt, h, m, d, hid, t);
}

// An all-null entry, registered to empty a kind again.
const DriverManager::T_DriverType kNone = { nullptr, nullptr, nullptr };

}  // namespace

FatBootParameters::FatBootParameters()
{
    // Kinds 1 to 3 get no first callback, only the detection count and the boot-parameter reader.
    DriverManager::registerDriverType(1, { nullptr, detection, fat12 });
    DriverManager::registerDriverType(2, { nullptr, detection, fat16 });
    DriverManager::registerDriverType(3, { nullptr, detection, fat32 });
}

FatBootParameters::~FatBootParameters()
{
    // The kinds are emptied rather than restored, so registrations made before the constructor are
    // lost.
    for (int kind = 1; kind <= 3; ++kind)
        DriverManager::registerDriverType(kind, kNone);
}
