// Ext2Extent.h -- the nodes of ext4 extent trees: a 12-byte header and
// 12-byte entries (indexes above the leaves, extents in them), and the
// buffer that holds one node with its checksum tail.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_EXTENT_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_EXTENT_H

#include <cstdint>

enum {
    kExt2ExtentMagic = 0xF30A,
    kExt2ExtentEntrySize = 12,
    kExt2ExtentRootSize = 60,
    kExt2ExtentMaxInitialised = 0x8000,     // an initialised extent's longest length
    kExt2ExtentMaxUninitialised = 0x7FFF
};

// The highest block a file's map may name: 48 bits in an extent, 32 in a
// block map.
const uint64_t kExt2ExtentLimit = 0xFFFFFFFFFFFFull;
const uint64_t kExt2BlockMapLimit = 0xFFFFFFFFull;

// The three records are laid over node bytes (alignment 1, little-endian
// fields), so a pointer into a node's memory is a record.
struct Ext2ExtentHeader
{
    uint16_t getMagic() const;
    uint16_t getEntries() const;
    uint16_t getMaxEntries() const;
    uint16_t getDepth() const;
    void setMagic(uint16_t value);
    void setEntries(uint16_t value);
    void setMaxEntries(uint16_t value);
    void setDepth(uint16_t value);
    void setGeneration(uint32_t value);

    unsigned char raw[kExt2ExtentEntrySize];
};

struct Ext2ExtentIndex
{
    uint32_t getFirstBlock() const;
    uint64_t getChild() const;
    void setFirstBlock(uint32_t block);
    // 48 bits; the reserved word is written 0.
    void setChild(uint64_t block);

    unsigned char raw[kExt2ExtentEntrySize];
};

// A stored length above 0x8000 is an uninitialised extent of that length
// less 0x8000; 0x8000 itself is an initialised extent of 32768 blocks.
struct Ext2Extent
{
    uint32_t getFirstBlock() const;
    uint32_t getLength() const;
    bool isUninitialised() const;
    uint64_t getStart() const;
    void setFirstBlock(uint32_t block);
    // length up to 0x8000, or 0x7FFF with uninitialised.
    void setLength(uint32_t length, bool uninitialised);
    // 48 bits.
    void setStart(uint64_t block);

    unsigned char raw[kExt2ExtentEntrySize];
};

// Entries that fit a node of that many bytes: 0 below 13 bytes, else
// (size - 12) / 12, at most 0xFFFF.
uint32_t ext2ExtentMaxEntries(uint32_t size);
// Zeroes a 60-byte i_block and writes an empty leaf header for 4 entries.
void ext2InitExtentRoot(unsigned char* iBlock);

// One node: a block of its own (owned) or an inode's i_block (borrowed,
// 60 bytes). A block node carries a u32 checksum right after the maximum
// of entries its header declares; only sizes whose remainder by 12 is at
// least 4 have room for it, which every block size has and the 60-byte
// root never.
class Ext2ExtentBuffer
{
public:
    // A new zeroed node of size bytes, owned.
    explicit Ext2ExtentBuffer(uint32_t size);
    // The node at memory, which must outlive the buffer.
    Ext2ExtentBuffer(unsigned char* memory, uint32_t size);
    virtual ~Ext2ExtentBuffer();

    Ext2ExtentHeader* getHeader() const { return reinterpret_cast<Ext2ExtentHeader*>(node); }
    Ext2ExtentIndex* getIndex(uint32_t n) const;
    Ext2Extent* getExtent(uint32_t n) const;

    bool hasChecksumTail() const;
    // 0 without tail room.
    uint32_t computeChecksum(uint32_t inodeSeed) const;
    void updateChecksum(uint32_t inodeSeed);
    // True for the root, which has no tail; false for a block node whose
    // declared maximum leaves no room for one.
    bool checkChecksum(uint32_t inodeSeed) const;

    unsigned char* node;
    uint32_t size;
    bool owned;

private:
    Ext2ExtentBuffer(const Ext2ExtentBuffer&) = delete;
    Ext2ExtentBuffer& operator=(const Ext2ExtentBuffer&) = delete;
    uint32_t tailOffset() const;
};

#endif
