// NtfsAttributeTypes.h -- the numbers of NTFS attribute types and header flags.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_ATTRIBUTE_TYPES_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_ATTRIBUTE_TYPES_H

#include <cstdint>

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
