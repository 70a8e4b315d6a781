// Ext2BlockSet.h -- the set of block numbers met while a file's map is
// loaded, so that an indirect block or extent node named twice is found
// without comparing every pair.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_BLOCK_SET_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_BLOCK_SET_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"

// Open addressing over a power-of-two table kept at most half full; 0 is
// never stored (it marks an empty slot), so a zero block is never a
// duplicate.
class Ext2BlockSet
{
public:
    Ext2BlockSet();

    // False when block was already there.
    bool insert(uint64_t block);
    size_t getSize() const { return count; }

private:
    typedef BasicArray<uint64_t, uint64_t const> T_Slots;
    void rehash(size_t slotCount);
    size_t slotOf(uint64_t block, size_t mask) const;

    T_Slots slots;
    size_t count;
};

#endif
