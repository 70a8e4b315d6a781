// NtfsBytes.h -- little-endian fields of NTFS structures in memory.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_BYTES_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_BYTES_H

#include <cstdint>

inline uint16_t getU16(const unsigned char* p)
{
    // Low byte first: bytes 34 12 read as 0x1234.
    return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t getU32(const unsigned char* p)
{
    // Each byte is widened before shifting, so the top byte's shift by 24 stays in an unsigned
    // type.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t getU64(const unsigned char* p)
{
    // The u32 at p is the low half, the one at p + 4 the high half.
    return uint64_t(getU32(p)) | uint64_t(getU32(p + 4)) << 32;
}

inline void putU16(unsigned char* p, uint16_t v)
{
    // Storing 0x1234 writes 34 then 12, the inverse of getU16; the wider puts split the same way,
    // low half first.
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

inline void putU32(unsigned char* p, uint32_t v)
{
    putU16(p, uint16_t(v));
    putU16(p + 2, uint16_t(v >> 16));
}

inline void putU64(unsigned char* p, uint64_t v)
{
    putU32(p, uint32_t(v));
    putU32(p + 4, uint32_t(v >> 32));
}

// The attribute types handled by number.
enum NtfsAttributeType : uint32_t {
    kAttrStandardInformation = 0x10,
    kAttrAttributeList = 0x20,
    kAttrFileName = 0x30,
    kAttrVolumeName = 0x60,
    kAttrVolumeInformation = 0x70,
    kAttrData = 0x80,
    kAttrEnd = 0xFFFFFFFF
};

// Attribute header flags.
enum NtfsAttributeFlag : uint16_t {
    kAttrCompressed = 0x0001,
    kAttrEncrypted = 0x4000,
    kAttrSparse = 0x8000
};

#endif
