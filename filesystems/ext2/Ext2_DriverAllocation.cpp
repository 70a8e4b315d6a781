// Ext2_DriverAllocation.cpp -- block and inode allocation of the ext2
// driver over the bitmaps in memory. The counters of the superblock and of
// each group follow every change; the disk sees them at the next flush.
#include "filesystems/ext2/Ext2_Driver.h"

#include <cerrno>

#include "filesystems/ext2/Ext2Errors.h"

// Spreads a run's blocks over the groups it touches; allocated lowers the
// free counts, else raises them by the blocks that were in use (the
// caller passes only those).
void Ext2_Driver::countBlockRun(uint64_t firstBit, uint64_t count, bool allocated)
{
    uint64_t perGroup = superBlock.getBlocksPerGroup();
    while (count != 0) {
        uint64_t group = firstBit / perGroup;
        uint64_t inGroup = perGroup - firstBit % perGroup;
        if (inGroup > count)
            inGroup = count;
        if (group < descriptors.getSize()) {
            Ext2Desc* d = descriptors[group];
            d->clearBlockUninit();
            if (allocated)
                d->subFreeBlocks((uint32_t)inGroup);
            else
                d->addFreeBlocks((uint32_t)(inGroup - blockBitmap->countClearBitsInRange(firstBit, firstBit + inGroup)));
        }
        firstBit += inGroup;
        count -= inGroup;
    }
}

// Search order: the goal itself (its clear run, up to count), else the
// longest clear run of the goal's group when it is worth it (more than 7
// blocks or an eighth of the request), else the whole map by mode (2 the
// first run, 1 the first run long enough, 0 the longest). A run longer
// than the request starts on a multiple of 8 when the request still fits
// from there, except at the goal.
uint32_t Ext2_Driver::allocateClusters(uint64_t& goal, uint32_t count, int mode)
{
    uint64_t freeBlocks = superBlock.getFreeBlockCount();
    uint64_t reserved = superBlock.getReservedBlockCount();
    if (freeBlocks <= reserved) {
        if (count > 0)
            setError(ENOSPC);
        return 0;
    }
    uint64_t n = count;
    if (n > freeBlocks - reserved)
        n = freeBlocks - reserved;
    if (n == 0 || !loadBlockBitmap())
        return 0;
    uint64_t firstData = superBlock.getFirstDataBlock();
    uint64_t perGroup = superBlock.getBlocksPerGroup();
    uint64_t bits = blockBitmap->bitCount;
    uint64_t position = 0;
    uint64_t length = 0;
    bool found = false;
    bool exactHit = false;
    if (goal >= firstData && goal < superBlock.getBlockCount()) {
        uint64_t p = goal - firstData;
        if (!blockBitmap->testBit(p)) {
            position = p;
            found = exactHit = blockBitmap->findClearRun(position, length, n);
        } else {
            position = p - p % perGroup;
            uint64_t end = position + perGroup < bits ? position + perGroup : bits;
            found = blockBitmap->findLongestClearRunBelow(position, end, length) &&
                    (length > 7 || length >= n / 8);
        }
    }
    if (!found) {
        position = 0;
        if (mode == 2)
            found = blockBitmap->findClearRun(position, length, n);
        else if (mode == 1)
            found = blockBitmap->findClearRunOfLength(n, position, length);
        else
            found = blockBitmap->findLongestClearRun(position, length);
    }
    if (!found || length == 0) {
        setError(ENOSPC);
        return 0;
    }
    if (length > n) {
        uint64_t aligned = (position + 7) & ~(uint64_t)7;
        if (!exactHit && aligned != position && position + length >= aligned + n)
            position = aligned;
        length = n;
    }
    operationDepth++;
    blockBitmap->setRange(position, length);
    superBlock.setFreeBlockCount(superBlock.getFreeBlockCount() - length);
    countBlockRun(position, length, true);
    metadataDirty = true;
    operationDepth--;
    goal = firstData + position;
    return (uint32_t)length;
}

// Only blocks that were in use count as freed, so a block freed twice (a
// cross-linked map) does not inflate the free counts.
bool Ext2_Driver::freeClusters(uint64_t first, uint64_t count)
{
    if (count == 0)
        return true;
    if (!loadBlockBitmap())
        return false;
    uint64_t firstData = superBlock.getFirstDataBlock();
    uint64_t blocks = superBlock.getBlockCount();
    if (first < firstData || first >= blocks)
        return true;
    if (count > blocks - first)
        count = blocks - first;
    uint64_t bit = first - firstData;
    uint64_t used = count - blockBitmap->countClearBitsInRange(bit, bit + count);
    countBlockRun(bit, count, false);
    blockBitmap->clearRange(bit, count);
    superBlock.setFreeBlockCount(superBlock.getFreeBlockCount() + used);
    metadataDirty = true;
    return true;
}

// From the preferred group on (or the group with the most free inodes),
// never below the first non-reserved inode; once more from there when the
// end is reached.
bool Ext2_Driver::allocateInode(uint64_t preferredGroup, uint64_t* number)
{
    if (!loadInodeBitmap())
        return false;
    uint64_t groups = superBlock.getGroupCount();
    if (preferredGroup >= groups) {
        preferredGroup = 0;
        for (uint64_t g = 1; g < groups; g++)
            if (descriptors[g]->getFreeInodes() > descriptors[preferredGroup]->getFreeInodes())
                preferredGroup = g;
    }
    uint64_t perGroup = superBlock.getInodesPerGroup();
    uint64_t lowest = getFirstInode() - 1;
    uint64_t position = preferredGroup * perGroup;
    if (position < lowest)
        position = lowest;
    uint64_t length = 0;
    if (!inodeBitmap->findClearRun(position, length, 1)) {
        position = lowest;
        if (!inodeBitmap->findClearRun(position, length, 1))
            return setError(kExt2NoFreeInode);
    }
    inodeBitmap->setRange(position, 1);
    Ext2Desc* d = descriptors[position / perGroup];
    d->subFreeInodes(1);
    uint64_t after = perGroup - position % perGroup - 1;
    if (after < d->getUnusedInodes())
        d->setUnusedInodes((uint32_t)after);
    superBlock.setFreeInodeCount(superBlock.getFreeInodeCount() - 1);
    metadataDirty = true;
    *number = position + 1;
    return true;
}

bool Ext2_Driver::freeInode(uint64_t n)
{
    if (n < getFirstInode() || n > superBlock.getInodeCount() || !loadInodeBitmap())
        return setError(kExt2InvalidInodeNumber);
    forgetKeptDirectory(n);
    inodeBitmap->clearRange(n - 1, 1);
    descriptors[(n - 1) / superBlock.getInodesPerGroup()]->addFreeInodes(1);
    superBlock.setFreeInodeCount(superBlock.getFreeInodeCount() + 1);
    metadataDirty = true;
    return true;
}
