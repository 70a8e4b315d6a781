// Ext2Inode.h -- one ext2/3/4 inode in memory as its on-disk bytes, with
// typed fields, validation, checksum and the inline data kept in its
// extended-attribute area.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_INODE_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_INODE_H

#include <cstddef>
#include <cstdint>

class Ext2SuperBlock;
struct IO_FileRights;

enum Ext2InodeFlag : uint32_t {
    kExt2InodeIndex = 0x1000,           // hashed directory
    kExt2InodeJournalData = 0x4000,
    kExt2InodeHugeFile = 0x40000,       // i_blocks counts blocks, not sectors
    kExt2InodeExtents = 0x80000,
    kExt2InodeInlineData = 0x10000000,
    kExt2InodeRefusedFlags = 0xEFF02F04u  // compression, encryption, IMAGIC and unknown bits
};

// Byte offsets of the fields of the first 160 bytes.
enum Ext2InodeField {
    kInodeMode = 0,
    kInodeUid = 2,
    kInodeSizeLo = 4,
    kInodeAtime = 8,
    kInodeCtime = 12,
    kInodeMtime = 16,
    kInodeDtime = 20,
    kInodeGid = 24,
    kInodeLinks = 26,
    kInodeBlocksLo = 28,
    kInodeFlags = 32,
    kInodeOsd1 = 36,
    kInodeBlock = 40,
    kInodeGeneration = 100,
    kInodeFileAclLo = 104,
    kInodeSizeHigh = 108,
    kInodeFaddr = 112,
    kInodeBlocksHigh = 116,
    kInodeFileAclHigh = 118,     // the mode's high word on HURD
    kInodeUidHigh = 120,
    kInodeGidHigh = 122,
    kInodeChecksumLo = 124,      // the author's u32 on HURD
    kInodeExtraIsize = 128,
    kInodeChecksumHi = 130,
    kInodeCrtime = 144
};

enum { kExt2InodeBlockSize = 60 };

// The raw bytes are written back whole, so fields nobody names survive.
// While an ACL block is named, i_blocks in memory leaves that block out
// (validate takes it off, store puts it back for the disk).
class Ext2Inode
{
public:
    // Copies size bytes of an inode-table slot.
    Ext2Inode(uint64_t number, const unsigned char* bytes, uint32_t size);
    Ext2Inode(const Ext2Inode& other);
    Ext2Inode& operator=(const Ext2Inode&) = delete;
    virtual ~Ext2Inode();
    void release();

    uint16_t getMode() const;
    void setMode(uint16_t mode);
    bool isDirectory() const;
    uint16_t getLinks() const;
    void setLinks(uint16_t links);
    uint32_t getFlags() const;
    void setFlags(uint32_t flags);
    uint32_t getDeletionTime() const;
    uint32_t getGeneration() const;
    uint16_t getExtraSize() const;
    unsigned char* getBlock() const { return raw + kInodeBlock; }

    uint64_t getSize(const Ext2SuperBlock& sb) const;
    void setSize(const Ext2SuperBlock& sb, uint64_t size);
    // In 512-byte sectors.
    uint64_t getSectorCount(const Ext2SuperBlock& sb) const;
    void setSectorCount(const Ext2SuperBlock& sb, uint64_t count);
    uint64_t getAclBlock(const Ext2SuperBlock& sb) const;
    void setAclBlock(const Ext2SuperBlock& sb, uint64_t block);

    void touchModified();
    void touchCreated();
    // Zeroes the inode and stamps its deletion time.
    void clearDeleted();
    void setRights(const Ext2SuperBlock& sb, const IO_FileRights& rights);

    uint32_t checksumSeed(const Ext2SuperBlock& sb) const;
    // verify: compares the stored checksum; else stores it. True when it
    // matches (always after a store).
    bool checksum(const Ext2SuperBlock& sb, bool verify);
    // Serialises into an inode-table slot of the inode size, with the ACL
    // block back in i_blocks and the checksum renewed.
    void store(const Ext2SuperBlock& sb, unsigned char* slot);
    // The tests of an inode read from its table, in order; 0 when it is
    // usable, else the error code. See the .cpp.
    int validate(const Ext2SuperBlock& sb);

    // Inline data: the first 60 bytes in i_block, the rest in the "data"
    // attribute. All three need that attribute (inlineEntryOffset set).
    bool readInlineData(void* buffer, uint32_t length) const;
    bool writeInlineData(const void* bytes, uint32_t length);
    void removeInlineData(bool keepEntry);

    uint64_t number;
    unsigned char* raw;   // owned
    uint32_t rawSize;
    uint16_t inlineEntryOffset;   // 0: no inline data
    uint16_t inlineSize;
    uint32_t inlineCapacity;

private:
    uint32_t get32(unsigned offset) const;
    uint16_t get16(unsigned offset) const;
    void set32(unsigned offset, uint32_t value);
    void set16(unsigned offset, uint16_t value);
    // Whether the fields past 128 bytes are there.
    bool hasChecksumHi() const;
    bool hasCreationTime() const;
    int findInlineData(const Ext2SuperBlock& sb);
    // The attribute area: first entry, the end of the area.
    uint32_t firstEntryOffset() const;
    uint32_t lowestValueOffset() const;
    void clearInlineFields();
};

#endif
