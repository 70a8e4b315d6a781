// Ext2_Repertoire.h -- an ext2/3/4 directory, loaded whole into a list of
// entries in block and position order; changes are made on the list and
// written back block by block.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_REPERTOIRE_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_REPERTOIRE_H

#include <cstdint>

#include "filesystems/driver/Repertoire_Driver.h"
#include "filesystems/ext2/Ext2_DirEntry.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "foundation/BasicArray.h"
#include "foundation/DeleteArray.h"

class BlockList;
class Ext2NameIndex;
class Ext2_RepertoireIndexed;

class Ext2_Repertoire : public Repertoire_Driver
{
public:
    typedef BasicArray<uint32_t, uint32_t const> T_BlockIndexes;

    // Takes blocks, metadata and nodes over (nodes may be null). On failure
    // *failed is set, the driver's error tells why, and the caller deletes
    // the object.
    Ext2_Repertoire(Ext2_Driver* driver, const Ext2Inode& inode, BlockList* blocks,
                    Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes, bool* failed);
    ~Ext2_Repertoire() override;

    bool writeBack() override;
    IO_DirEntry* findEntry(const char* name) override;
    uint64_t getEntryCount() override;
    IO_DirEntry* getEntry(uint64_t& cursor) override;
    bool isEmpty() override;
    Fichier_Driver* createEntry(const char* name, IO_DirEntry::T_FileType type, uint64_t& key,
                                const IO_FileRights* rights, const char* shortName) override;
    bool createDirectory(const char* name, const IO_FileRights* rights,
                         const char* shortName) override;
    bool removeEntry(uint64_t key) override;
    bool setEntryRights(const char* name, const IO_FileRights* rights) override;

    // Appends the records of one block or inline area; false (0x50004) on
    // a record that leaves its area. *tail: the area ends with a 12-byte
    // free record, the place of a checksum tail.
    static bool parseBlock(Ext2_Repertoire* directory, const unsigned char* data, uint32_t length,
                           uint32_t blockIndex, Ext2_Driver* driver, bool* tail);
    // The entry count when absent.
    size_t findEntryIndex(const char* name);
    // The list index of an entry of the list.
    size_t indexOfEntry(const Ext2_DirEntry* entry) const;
    // Index of the first entry of block (or where it would go) and count.
    size_t findBlockEntries(uint32_t block, size_t* count) const;
    bool isInline() const { return inlineCapacity != 0; }
    Ext2_Driver* ext2Driver() const { return driver; }

    // Changes (Ext2_RepertoireChanges.cpp).
    bool addNewEntry(const char* name, IO_DirEntry::T_FileType type, Ext2Inode** newInode);
    bool findFreeSlot(const char* diskName, size_t* index, uint32_t* block, uint32_t* position);
    bool initNewDirectoryBlock(Ext2Inode& inode, uint64_t* block);
    void markBlockForRebuild(uint32_t block);
    // The entry's record is rewritten at the next write-back, with the
    // block that holds it.
    void markEntryModified(Ext2_DirEntry* entry);
    // The blocks of an index dropped as unsound (read without a leaf tail
    // on a checksummed volume) are rewritten as plain leaf blocks.
    void rewriteUntailedBlocks();
    static void addBlockTail(const Ext2SuperBlock& sb, uint32_t seed, uint32_t lastRecord,
                             unsigned char* block);

    Ext2_Driver* driver;   // not owned
    BlockList* blocks;     // owned, null for an inline directory
    Ext2BlockNumbers* metadata;
    Ext2NodeBuffers* nodes;
    DeleteArray<Ext2_DirEntry> entries;
    Ext2_RepertoireIndexed* index;   // owned
    // Owned; built at the first lookup, then told of every entry added or
    // removed.
    Ext2NameIndex* names;
    T_BlockIndexes rebuild;          // ascending, no repeats
    // The blocks of the entries marked modified since the last write-back
    // (directories in blocks), so that it does not walk every entry.
    T_BlockIndexes touched;
    // Blocks read without a leaf tail on a checksummed volume (index
    // blocks): made leaves when the index is found unsound.
    T_BlockIndexes untailed;
    uint16_t links;
    uint32_t flags;
    unsigned char iBlock[kExt2InodeBlockSize];
    uint32_t inlineCapacity;
    uint32_t checksumSeed;
    bool mapChanged;
    bool inodeChanged;

private:
    bool loadInline(const Ext2Inode& inode);
    bool loadBlocks();
    bool flushInline(Ext2Inode& inode);
    bool flushBlocks();
    bool rewriteBlock(uint32_t block, unsigned char* data);
    void clearModifiedFlags();
    bool moveInlineToBlock(const Ext2Inode& inode);
    bool hasChecksums() const;
};

#endif
