// Ext2Desc.h -- one ext2/3/4 group descriptor, a view over its bytes in
// the driver's copy of the descriptor blocks, with its checksum and those
// of the group's two bitmaps.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_DESC_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_DESC_H

#include <cstddef>
#include <cstdint>

// Checksum kinds, chosen by the driver for every descriptor of a volume.
enum Ext2DescChecksumKind {
    kExt2DescNoChecksum = 0,
    kExt2DescGdtCsum = 1,        // CRC-16
    kExt2DescMetadataCsum = 2    // CRC-32C
};

enum Ext2DescFlag { kExt2InodeUninit = 0x1, kExt2BlockUninit = 0x2 };

// The bytes are borrowed: they must outlive the view. A 32-byte descriptor
// never touches bytes 32 and above, so its counters are 16 bits and wrap.
// bg_flags, bg_itable_unused and the bitmap checksums mean something only
// with a checksum kind; without one they read as 0 (or "initialised") and
// are never written.
class Ext2Desc
{
public:
    Ext2Desc(unsigned char* bytes, uint32_t size, uint32_t group, uint32_t seed, int kind);

    uint64_t getBlockBitmap() const;
    uint64_t getInodeBitmap() const;
    uint64_t getInodeTable() const;
    void setBlockBitmap(uint64_t block);
    void setInodeBitmap(uint64_t block);
    void setInodeTable(uint64_t block);

    uint32_t getFreeBlocks() const;
    uint32_t getFreeInodes() const;
    uint32_t getUsedDirs() const;
    void addFreeBlocks(uint32_t n);
    void subFreeBlocks(uint32_t n);
    void addFreeInodes(uint32_t n);
    void subFreeInodes(uint32_t n);
    void addUsedDirs(uint32_t n);
    void subUsedDirs(uint32_t n);

    uint16_t getFlags() const;
    uint32_t getUnusedInodes() const;
    void setUnusedInodes(uint32_t n);
    void clearBlockUninit();
    void clearInodeUninit();
    bool isBlockBitmapInitialised() const { return blockBitmapInitialised; }
    bool isInodeTableInitialised() const { return inodeTableInitialised; }
    void refreshFlags();

    // Kind 2 only; a check is true otherwise. length is the bitmap's share
    // of its block (blocks or inodes per group / 8).
    void setBlockBitmapChecksum(const void* bitmap, size_t length);
    bool checkBlockBitmapChecksum(const void* bitmap, size_t length) const;
    void setInodeBitmapChecksum(const void* bitmap, size_t length);
    bool checkInodeBitmapChecksum(const void* bitmap, size_t length) const;

    uint16_t computeChecksum() const;
    // Both act only with a checksum kind; the check is true otherwise.
    void updateChecksum();
    bool checkChecksum() const;

    // Zeroes the descriptor and refreshes the flags.
    void clear();

    uint32_t getGroup() const { return group; }
    unsigned char* getBytes() const { return bytes; }

private:
    // A lo/hi pair: hi only in descriptors of 64 bytes or more.
    uint64_t getPair32(unsigned lo, unsigned hi) const;
    void setPair32(unsigned lo, unsigned hi, uint64_t value);
    uint32_t getPair16(unsigned lo, unsigned hi) const;
    void setPair16(unsigned lo, unsigned hi, uint32_t value);
    bool isWide() const { return size >= 64; }
    uint32_t bitmapChecksum(const void* bitmap, size_t length) const;
    bool checkBitmap(unsigned lo, unsigned hi, const void* bitmap, size_t length) const;
    void setBitmap(unsigned lo, unsigned hi, const void* bitmap, size_t length);

    unsigned char* bytes;
    uint32_t size;
    uint32_t group;
    uint32_t seed;
    int kind;
    bool blockBitmapInitialised;
    bool inodeTableInitialised;
};

#endif
