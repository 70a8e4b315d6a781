// Ext2SuperBlock.h -- the ext2/3/4 superblock kept as its 1024 on-disk
// bytes, with the volume geometry derived from it, its validation, the
// places of its copies and of the group descriptors, and its checksum.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_SUPER_BLOCK_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_SUPER_BLOCK_H

#include <cstdint>

class Support_Bloc;

// Feature bits of s_feature_compat, s_feature_incompat and
// s_feature_ro_compat that the driver knows.
enum Ext2Compat : uint32_t {
    kExt2CompatDirPrealloc = 0x1,
    kExt2CompatImagicInodes = 0x2,
    kExt2CompatHasJournal = 0x4,
    kExt2CompatExtAttr = 0x8,
    kExt2CompatResizeInode = 0x10,
    kExt2CompatDirIndex = 0x20,
    kExt2CompatSparseSuper2 = 0x200
};
enum Ext2Incompat : uint32_t {
    kExt2IncompatFiletype = 0x2,
    kExt2IncompatRecover = 0x4,
    kExt2IncompatMetaBg = 0x10,
    kExt2IncompatExtents = 0x40,
    kExt2Incompat64Bit = 0x80,
    kExt2IncompatMmp = 0x100,
    kExt2IncompatFlexBg = 0x200,
    kExt2IncompatCsumSeed = 0x2000,
    kExt2IncompatLargeDir = 0x4000,
    kExt2IncompatInlineData = 0x8000,
    kExt2IncompatEncrypt = 0x10000
};
enum Ext2RoCompat : uint32_t {
    kExt2RoCompatSparseSuper = 0x1,
    kExt2RoCompatLargeFile = 0x2,
    kExt2RoCompatBtreeDir = 0x4,
    kExt2RoCompatHugeFile = 0x8,
    kExt2RoCompatGdtCsum = 0x10,
    kExt2RoCompatDirNlink = 0x20,
    kExt2RoCompatExtraIsize = 0x40,
    kExt2RoCompatQuota = 0x100,
    kExt2RoCompatMetadataCsum = 0x400,
    kExt2RoCompatReadonly = 0x1000,
    kExt2RoCompatProject = 0x2000
};

// Byte offsets of the fields that the program reads or writes.
enum Ext2SuperBlockField {
    kSbInodesCount = 0,
    kSbBlocksCountLo = 4,
    kSbReservedBlocksLo = 8,
    kSbFreeBlocksLo = 12,
    kSbFreeInodes = 16,
    kSbFirstDataBlock = 20,
    kSbLogBlockSize = 24,
    kSbLogClusterSize = 28,
    kSbBlocksPerGroup = 32,
    kSbClustersPerGroup = 36,
    kSbInodesPerGroup = 40,
    kSbMagic = 56,
    kSbState = 58,
    kSbCreatorOs = 72,
    kSbRevLevel = 76,
    kSbFirstInode = 84,
    kSbInodeSize = 88,
    kSbBlockGroupNr = 90,
    kSbFeatureCompat = 92,
    kSbFeatureIncompat = 96,
    kSbFeatureRoCompat = 100,
    kSbUuid = 104,
    kSbVolumeName = 120,
    kSbReservedGdtBlocks = 206,
    kSbDescSize = 254,
    kSbFirstMetaBg = 260,
    kSbBlocksCountHi = 336,
    kSbReservedBlocksHi = 340,
    kSbFreeBlocksHi = 344,
    kSbChecksumType = 373,
    kSbBackupBgs = 588,
    kSbChecksumSeed = 624,
    kSbChecksum = 1020
};

enum { kExt2SuperBlockSize = 1024, kExt2Magic = 0xEF53, kExt2StateClean = 0x1 };
enum { kExt2CreatorLinux = 0, kExt2CreatorHurd = 1 };

// True when either argument is below 2, else when n is a power of base.
bool ext2IsPowerOf(uint64_t n, uint64_t base);

// s_checksum of the 1024 bytes: CRC-32C of bytes 0-1019.
uint32_t ext2SuperBlockChecksum(const unsigned char* bytes);

class Ext2SuperBlock
{
public:
    // Where one group keeps its superblock copy's descriptor blocks.
    struct T_GroupLayout
    {
        uint64_t firstDescriptorBlock;
        uint32_t descriptorBlockCount;
        uint32_t reservedDescriptorBlocks;   // after the descriptors, never written
        uint64_t firstDescriptorIndex;
        uint64_t lastDescriptorIndex;
    };

    // {block size / sector size, remainder}.
    struct T_SectorsPerBlock
    {
        uint32_t quotient;
        uint32_t remainder;
    };

    Ext2SuperBlock() { clear(); }

    void clear();
    void assign(const Ext2SuperBlock& other);
    // Copies exactly 1024 bytes.
    void assignBytes(const unsigned char* source);

    // Every test of a superblock the driver mounts; see the .cpp.
    bool isValid(const Support_Bloc* support) const;
    // Tests 1-7 (magic and group geometry) with the block size checked
    // against sectorSize: what a probe can judge from the bytes alone.
    bool isValidGeometry(uint32_t sectorSize) const;
    // Tests 1-10: everything but the fit on a support, for a superblock
    // that is to be written onto one of another size.
    bool isValidLayout(uint32_t sectorSize) const;

    uint32_t checksumSeed() const;
    // Both act only with rev >= 1 and METADATA_CSUM; the check is true
    // otherwise.
    void updateChecksum();
    bool checkChecksum() const;

    // Raw fields.
    uint32_t get32(unsigned offset) const;
    uint16_t get16(unsigned offset) const;
    void set32(unsigned offset, uint32_t value);
    void set16(unsigned offset, uint16_t value);

    uint32_t getRevision() const { return get32(kSbRevLevel); }
    bool isDynamic() const { return getRevision() >= 1; }
    uint32_t getCompat() const { return get32(kSbFeatureCompat); }
    uint32_t getIncompat() const { return get32(kSbFeatureIncompat); }
    uint32_t getRoCompat() const { return get32(kSbFeatureRoCompat); }
    // incompat in the low half, ro_compat in the high half.
    uint64_t getFeatures64() const { return getIncompat() | (uint64_t)getRoCompat() << 32; }
    // The feature tests need rev >= 1: a rev-0 volume has none.
    bool hasCompat(uint32_t bit) const { return isDynamic() && (getCompat() & bit) != 0; }
    bool hasIncompat(uint32_t bit) const { return isDynamic() && (getIncompat() & bit) != 0; }
    bool hasRoCompat(uint32_t bit) const { return isDynamic() && (getRoCompat() & bit) != 0; }
    bool hasMetadataChecksums() const { return hasRoCompat(kExt2RoCompatMetadataCsum); }
    uint32_t getCreatorOs() const { return get32(kSbCreatorOs); }
    uint16_t getState() const { return get16(kSbState); }

    uint32_t getBlockSize() const { return 1024u << get32(kSbLogBlockSize); }
    uint64_t getBlockCount() const;
    uint64_t getFreeBlockCount() const;
    uint64_t getReservedBlockCount() const;
    // Without 64BIT only the low 32 bits are stored.
    void setBlockCount(uint64_t n);
    void setFreeBlockCount(uint64_t n);
    void setReservedBlockCount(uint64_t n);
    uint32_t getInodeCount() const { return get32(kSbInodesCount); }
    uint32_t getFreeInodeCount() const { return get32(kSbFreeInodes); }
    void setFreeInodeCount(uint32_t n) { set32(kSbFreeInodes, n); }
    uint32_t getFirstDataBlock() const { return get32(kSbFirstDataBlock); }
    uint32_t getBlocksPerGroup() const { return get32(kSbBlocksPerGroup); }
    uint32_t getInodesPerGroup() const { return get32(kSbInodesPerGroup); }
    // s_first_ino with rev >= 1, else 11.
    uint32_t getFirstInode() const;
    uint32_t getInodeSize() const;
    uint32_t getDescriptorSize() const;
    uint64_t getGroupCount() const;
    uint64_t getGroupFirstBlock(uint64_t group) const;
    uint32_t getDescriptorsPerBlock() const;
    uint64_t getDescriptorBlockCount() const;
    // Descriptor blocks that follow a classic superblock copy.
    uint64_t getClassicDescriptorBlocks() const;
    uint64_t getInodeTableBlocks() const;
    T_SectorsPerBlock sectorsPerBlock(const Support_Bloc* support) const;

    bool isListedBackupGroup(uint64_t group) const;
    bool hasSuperBlockCopy(uint64_t group) const;
    // False when the group keeps no descriptor blocks; the layout is
    // filled either way.
    bool getGroupLayout(uint64_t group, T_GroupLayout* layout) const;

    unsigned char bytes[kExt2SuperBlockSize];
};

#endif
