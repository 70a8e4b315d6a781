// Ext2_RepertoireIndexed.h -- the hashed index of an ext2 directory: read
// and checked with the directory, it tells which blocks are index blocks.
// A damaged index is dropped and the directory handled as a linear one.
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
    // The leaf block whose hash range holds hash (state 2).
    uint32_t lookup(uint32_t hash) const;
    // Places a new record of name in its leaf when the leaf has room;
    // false when it has none (leaves are not split here).
    bool insert(const char* name, size_t* at, uint32_t* block, uint32_t* position);
    // Forgets the index (state 1) and clears the directory's index flag.
    void dropIndex();
    // Writes the modified index blocks; nothing is kept modified here yet.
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
    // Steps of the reading; false when the index is unsound.
    bool readIndex();
    bool readIndexBlock(uint64_t block, uint32_t level, unsigned char* data,
                        BasicArray<uint64_t, uint64_t const>& queue,
                        BasicArray<uint32_t, uint32_t const>& queueLevels, BasicArray<uint8_t, uint8_t const>& seen);
};

#endif
