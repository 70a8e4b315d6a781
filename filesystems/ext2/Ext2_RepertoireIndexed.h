// Ext2_RepertoireIndexed.h -- the hashed index of an ext2 directory: read
// and checked with the directory, it tells which blocks are index blocks
// and places new entries by hash, splitting leaves and index blocks. A
// damaged index is dropped and the directory handled as a linear one.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_REPERTOIRE_INDEXED_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_REPERTOIRE_INDEXED_H

#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/DeleteArray.h"

class Ext2_Repertoire;

class Ext2_RepertoireIndexed
{
public:
    struct T_IndexedEntry
    {
        uint32_t hash;
        uint32_t block;
    };
    // One index block; the first entry's hash is held as 0.
    class BlockEntries
    {
    public:
        BlockEntries(size_t reserve, uint16_t entryLimit);
        virtual ~BlockEntries();
        void release();

        uint16_t limit;
        uint8_t modified;
        BasicArray<T_IndexedEntry, T_IndexedEntry const> entries;
    };
    enum T_State { kNoIndexPossible = 0, kIndexPossible = 1, kIndexInUse = 2 };

    // Reads and checks the index of a directory in blocks carrying the
    // index flag; the directory's block list and flags must be loaded.
    Ext2_RepertoireIndexed(Ext2_Repertoire* directory, bool inlineDirectory);
    Ext2_RepertoireIndexed(const Ext2_RepertoireIndexed&) = delete;
    Ext2_RepertoireIndexed& operator=(const Ext2_RepertoireIndexed&) = delete;
    virtual ~Ext2_RepertoireIndexed();

    bool isIndexBlock(uint64_t block) const;
    // The hash of a name's on-disk bytes; 0 when no index is possible.
    uint32_t hashName(const char* name) const;
    enum { kMaxPath = 4 };
    // The leaf block whose hash range holds hash (state 2); path and
    // positions receive, for each of the *depth index blocks walked, the
    // block and the entry followed.
    uint32_t lookup(uint32_t hash, uint32_t* depth, uint32_t* path, uint32_t* positions) const;
    // Places a new record of name (on-disk bytes) in its leaf: in a gap,
    // by compacting the leaf, or by splitting it; the entry index, block
    // and position it is to take. False with the driver's error set.
    bool insert(const char* name, size_t* at, uint32_t* block, uint32_t* position);
    // A full one-block directory becomes indexed: its entries move to a
    // new block 1, block 0 becomes the root, and name is placed. False
    // when the directory does not qualify or the change fails.
    bool convertDirectory(const char* name, size_t* at, uint32_t* block, uint32_t* position);
    // Writes the modified index blocks.
    bool writeBack();

    Ext2_Repertoire* directory;   // not owned, owns this object
    uint64_t ownInode;
    uint64_t parentInode;
    uint32_t levels;
    T_State state;
    uint32_t hashVersion;         // 0-2, the unsigned variants 3-5
    uint32_t seed[4];
    DeleteArray<BlockEntries> records;   // by logical block, null for leaves

private:
    struct T_SplitItem
    {
        uint32_t hash;
        uint32_t length;
        size_t entry;   // list index; the new name: SIZE_MAX
    };
    typedef BasicArray<T_SplitItem, T_SplitItem const> T_SplitItems;

    // Steps of the insertion (Ext2_RepertoireIndexedInsert.cpp).
    bool appendBlock(uint32_t* block);
    BlockEntries* newRecord(uint32_t block, uint16_t limit);
    uint16_t nodeLimit() const;
    bool makeRoomInParent(uint32_t hash, uint32_t leaf);
    bool splitLeaf(const char* name, uint32_t hash, uint32_t leaf, size_t first, size_t count,
                   size_t* at, uint32_t* block, uint32_t* position);
    size_t splitPoint(const T_SplitItems& items, uint32_t usable) const;
    void layLeaf(const T_SplitItems& items, size_t from, size_t to, size_t listStart,
                 uint32_t block, size_t* at, uint32_t* position);
    // Step of the writing (Ext2_RepertoireIndexedWrite.cpp).
    bool writeRecord(uint32_t block, const BlockEntries* record, unsigned char* data);
    // Steps of the reading; false when the index is unsound.
    bool readIndex();
    bool readIndexBlock(uint64_t block, uint32_t level, unsigned char* data,
                        BasicArray<uint64_t, uint64_t const>& queue,
                        BasicArray<uint32_t, uint32_t const>& queueLevels, BasicArray<uint8_t, uint8_t const>& seen);
};

#endif
