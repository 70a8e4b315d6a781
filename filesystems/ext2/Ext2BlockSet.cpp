// Ext2BlockSet.cpp -- a hashed set of block numbers.
#include "filesystems/ext2/Ext2BlockSet.h"

Ext2BlockSet::Ext2BlockSet() : count(0)
{
}

size_t Ext2BlockSet::slotOf(uint64_t block, size_t mask) const
{
    // Fibonacci hashing spreads the runs of neighbouring blocks.
    uint64_t h = block * 0x9E3779B97F4A7C15ull;
    // The product's bits from 20 up are used, cut by mask; mask is slotCount - 1, so every table
    // size must be a power of two.
    return static_cast<size_t>(h >> 20) & mask;
}

void Ext2BlockSet::rehash(size_t slotCount)
{
    // Zero slots of the old table are skipped; each stored block is placed again by linear probing
    // from its slot in the new size.
    T_Slots old(slots);
    slots.removeAll();
    slots.fill(0, slotCount, 0);
    size_t mask = slotCount - 1;
    for (size_t i = 0; i < old.getSize(); i++) {
        uint64_t block = old[i];
        if (block == 0)
            continue;
        size_t at = slotOf(block, mask);
        while (slots[at] != 0)
            at = (at + 1) & mask;
        slots[at] = block;
    }
}

bool Ext2BlockSet::insert(uint64_t block)
{
    if (block == 0)
        return true;
    // Keeps the table at most half full: 32 blocks fit in 64 slots, and the 33rd doubles the table
    // to 128 before it is placed. The first insert creates 64 slots.
    if ((count + 1) * 2 > slots.getSize())
        rehash(slots.getSize() == 0 ? 64 : slots.getSize() * 2);
    size_t mask = slots.getSize() - 1;
    size_t at = slotOf(block, mask);
    // An empty slot always lies ahead because the table is never full; meeting block before it
    // means a duplicate.
    while (slots[at] != 0) {
        if (slots[at] == block)
            return false;
        at = (at + 1) & mask;
    }
    slots[at] = block;
    count++;
    return true;
}
