// Ext2_DriverBlockMap.cpp -- the classic block map: 12 direct pointers and
// single, double and triple indirect blocks, loaded into a block list,
// grown, shrunk and written back.
#include "filesystems/ext2/Ext2_Driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2BlockSet.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2FileMode.h"
#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// i_block words: 12 direct pointers, then the single, double and triple
// indirect blocks in words 12, 13 and 14.
enum { kDirectPointers = 12, kSingleSlot = 12 };

// This is the largest value a 32-bit pointer word can hold; a block above it cannot be stored in
// the map.
const uint64_t kMaxPointer = 0xFFFFFFFFull;

// One buffer per indirect level, so a walk never rereads a parent.
struct T_LevelBuffers
{
    // Each of the three levels gets its own block-sized buffer, freed by the destructor.
    explicit T_LevelBuffers(uint32_t size)
    {
        for (unsigned char*& b : buffers)
            b = static_cast<unsigned char*>(allocMemory(size));
    }
    ~T_LevelBuffers()
    {
        for (unsigned char* b : buffers)
            free(b);
    }
    unsigned char* buffers[3];
};

void appendPointer(BlockList* blocks, uint32_t pointer)
{
    // A zero pointer stands for a one-block hole.
    if (pointer != 0)
        blocks->appendRun(pointer, 1);
    else
        blocks->appendHole(1);
}

}  // namespace

uint32_t Ext2_Driver::blockMapCapacity(uint64_t n) const
{
    // n is rounded up to the end of the indirect block that holds its last pointer. With 1024-byte
    // blocks (256 pointers), n = 13 gives 256 + 12 = 268, and 268 stays 268.
    if (n <= kDirectPointers)
        return kDirectPointers;
    uint64_t perBlock = superBlock.getBlockSize() / 4;
    uint64_t capacity = perBlock * ((n - kDirectPointers + perBlock - 1) / perBlock) + kDirectPointers;
    // Values from 0xFFFFFFF4 upward are returned as 0xFFFFFFFF.
    return capacity >= 0xFFFFFFF4ull ? 0xFFFFFFFFu : (uint32_t)capacity;
}

// levelBuffers[level - 1] receives this block's pointers; a zero block
// stands for a block of zero pointers and is listed as 0.
bool Ext2_Driver::loadIndirect(uint64_t block, int level, unsigned char** levelBuffers,
                               uint64_t& remaining, uint64_t& counted, BlockList* blocks,
                               Ext2BlockNumbers* metadata, Ext2BlockSet& seen)
{
    uint32_t perBlock = superBlock.getBlockSize() / 4;
    unsigned char* buffer = levelBuffers[level - 1];
    if (block != 0) {
        // The seen set rejects an indirect block that is reached a second time before it is read.
        if (!seen.insert(block))
            return setError(kExt2IndirectBlockReused);
        if (!readClusters(block, 1, buffer))
            return false;
        // Counts are kept in 512-byte sectors, the unit of the inode's sector count; a 4096-byte
        // block adds 8.
        counted += superBlock.getBlockSize() / 512;
    } else {
        memset(buffer, 0, superBlock.getBlockSize());
    }
    // Indirect blocks are listed parent before children in walk order, zeros included.
    // storeIndirect consumes the list in that same order.
    metadata->add(block);
    // A zero single-indirect block becomes up to perBlock holes. A zero block at a higher level is
    // walked as all-zero pointers, so each of its children is listed as 0 as well.
    if (level == 1 && block == 0) {
        uint64_t hole = remaining < perBlock ? remaining : perBlock;
        blocks->appendHole(hole);
        remaining -= hole;
        return true;
    }
    // The loop stops once remaining reaches 0, so a partly used block yields only the pointers the
    // file needs.
    for (uint32_t i = 0; i < perBlock && remaining != 0; i++) {
        uint32_t pointer = readLe32(buffer + 4 * i);
        if (level == 1) {
            appendPointer(blocks, pointer);
            remaining--;
            if (pointer != 0)
                counted += superBlock.getBlockSize() / 512;
        } else if (!loadIndirect(pointer, level - 1, levelBuffers, remaining, counted, blocks,
                                 metadata, seen)) {
            return false;
        }
    }
    return true;
}

// The checks, in order: i_blocks no more than the map could need; the
// pointers, indirect blocks never twice; no blocks left after the triple
// level; i_blocks equal to what was counted.
BlockList* Ext2_Driver::loadBlockMap(const Ext2Inode& inode, uint64_t size, uint64_t blockCount,
                                     Ext2BlockNumbers* metadata)
{
    uint64_t sectors = inode.getSectorCount(superBlock);
    uint64_t perBlockSectors = superBlock.getBlockSize() / 512;
    // The stored sector count may not exceed the data blocks plus the indirect blocks they need,
    // measured in sectors.
    if (sectors > (blockCount + countIndirectBlocks(blockCount)) * perBlockSectors) {
        setError(kExt2WrongSectorCount);
        return nullptr;
    }
    // A symlink with no sectors and a target under 60 bytes keeps the target in the inode's block
    // words, so those words are not read as pointers.
    if ((inode.getMode() & kExt2ModeTypeMask) == kExt2ModeSymLink && sectors == 0 && size < 60)
        blockCount = 0;
    BlockList* blocks = new BlockList(this, kMaxPointer);
    const unsigned char* words = inode.getBlock();
    uint64_t remaining = blockCount;
    uint64_t counted = 0;
    for (int i = 0; i < kDirectPointers && remaining != 0; i++, remaining--) {
        uint32_t pointer = readLe32(words + 4 * i);
        appendPointer(blocks, pointer);
        if (pointer != 0)
            counted += perBlockSectors;
    }
    T_LevelBuffers levels(superBlock.getBlockSize());
    Ext2BlockSet seen;
    bool ok = true;
    // Levels 1 to 3 take their top block from words 12, 13 and 14, and stop as soon as the file is
    // covered.
    for (int level = 1; level <= 3 && remaining != 0 && ok; level++)
        ok = loadIndirect(readLe32(words + 4 * (kSingleSlot + level - 1)), level, levels.buffers,
                          remaining, counted, blocks, metadata, seen);
    if (ok && remaining != 0)
        ok = setError(kExt2TooManyBlocks);
    // The count of what was walked must match the stored sector count exactly.
    if (ok && counted != sectors)
        ok = setError(kExt2WrongSectorCount);
    if (!ok) {
        delete blocks;
        return nullptr;
    }
    return blocks;
}

// Turns of: the indirect blocks the next data block needs, placed right
// after the data (goal: the block after the file's last run); then data in
// whole runs up to the next indirect boundary.
uint32_t Ext2_Driver::growBlockMap(uint64_t goal, uint32_t count, BlockList* blocks,
                                   Ext2BlockNumbers* metadata)
{
    uint32_t added = 0;
    bool going = true;
    while (going && added < count) {
        uint64_t current = blocks->totalBlocks;
        if (current >= 0xFFFFFFFFu) {
            keepError(EFBIG);
            break;
        }
        // The indirect blocks needed for one more data block are allocated first, so they precede
        // the data. At a level boundary several may be needed at once, for example a double block
        // together with its first single block.
        uint64_t needed = countIndirectBlocks(current + 1);
        while (metadata->getSize() < needed) {
            uint64_t first = goal;
            uint32_t got = allocateClusters(first, (uint32_t)(needed - metadata->getSize()), 2);
            if (got == 0) {
                going = false;
                break;
            }
            // A run that reaches past 32-bit pointers is freed and the search retried once from
            // goal 0. A second failure from goal 0 reports ENOSPC.
            if (first + got - 1 > kMaxPointer) {
                if (!freeClusters(first, got)) {
                    markModified();
                    going = false;
                    break;
                }
                if (goal == 0) {
                    setError(ENOSPC);
                    going = false;
                    break;
                }
                goal = 0;
                continue;
            }
            for (uint32_t i = 0; i < got; i++)
                metadata->add(first + i);
        }
        if (!going)
            break;
        // Room is the number of data blocks up to the next indirect boundary. For example, with
        // 1024-byte blocks and current = 12, capacity(13) = 268, so the room is 256.
        uint64_t room = blockMapCapacity(current + 1) - current;
        uint32_t want = room < count - added ? (uint32_t)room : count - added;
        uint32_t got = blocks->grow(goal, want);
        added += got;
        if (got < want)
            break;
        goal = blocks->getAllocationGoal();
    }
    // After a partial grow, indirect blocks that cover no data are freed from the end of the list,
    // since the list's tail belongs to the end of the file.
    if (added < count) {
        uint64_t keep = countIndirectBlocks(blocks->totalBlocks);
        while (metadata->getSize() > keep) {
            size_t last = metadata->getSize() - 1;
            uint64_t block = (*metadata)[last];
            if (block != 0 && !freeClusters(block, 1)) {
                markModified();
                break;
            }
            metadata->remove(last);
        }
    }
    return added;
}

bool Ext2_Driver::shrinkBlockMap(uint64_t count, BlockList* blocks, Ext2BlockNumbers* metadata)
{
    if (!blocks->shrink(count))
        return false;
    // Entries past what the shortened list needs are freed last first.
    uint64_t keep = countIndirectBlocks(blocks->totalBlocks);
    while (metadata->getSize() > keep) {
        size_t last = metadata->getSize() - 1;
        uint64_t block = (*metadata)[last];
        if (block != 0 && !freeClusters(block, 1)) {
            markModified();
            return false;
        }
        metadata->remove(last);
    }
    return true;
}

// slots pointers from the list's cursor, at most remaining.
bool Ext2_Driver::fillBlockPointers(unsigned char* words, uint32_t slots, BlockList* blocks,
                                    uint64_t& remaining, uint64_t& counted)
{
    uint32_t i = 0;
    while (i < slots && remaining != 0) {
        uint32_t want = remaining < slots - i ? (uint32_t)remaining : slots - i;
        uint64_t first;
        bool hole, initialised;
        uint32_t piece = blocks->nextPieceUpTo(want, first, hole, initialised);
        // A zero piece means the list ran out before remaining did.
        if (piece == 0)
            return setError(EINVAL);
        // A data piece must be initialised and must fit in 32-bit pointers.
        if (!hole && (!initialised || first + piece - 1 > kMaxPointer))
            return setError(kExt2InvalidBlockNumber);
        for (uint32_t k = 0; k < piece; k++)
            writeLe32(words + 4 * (i + k), hole ? 0 : (uint32_t)(first + k));
        if (!hole)
            counted += (uint64_t)piece * (superBlock.getBlockSize() / 512);
        i += piece;
        remaining -= piece;
    }
    return true;
}

// Takes the next metadata entry for this block, fills its pointers (its
// children first at the upper levels) and writes it. A listed 0 may only
// cover holes; when data has come under it since the load (a sparse tail
// grown again) a block is allocated for it here, after that data.
bool Ext2_Driver::storeIndirect(int level, size_t& next, uint32_t& pointer,
                                unsigned char** levelBuffers, BlockList* blocks,
                                Ext2BlockNumbers* metadata, uint64_t& remaining, uint64_t& counted)
{
    uint32_t blockSize = superBlock.getBlockSize();
    uint32_t perBlock = blockSize / 4;
    // Running out of metadata entries means the list no longer matches the block list.
    if (next >= metadata->getSize())
        return setError(EINVAL);
    size_t index = next++;
    uint64_t block = (*metadata)[index];
    if (block > kMaxPointer)
        return setError(kExt2InvalidBlockNumber);
    unsigned char* buffer = levelBuffers[level - 1];
    // The buffer is cleared so unused pointer words stay 0.
    memset(buffer, 0, blockSize);
    for (uint32_t i = 0; i < perBlock && remaining != 0; i++) {
        if (level == 1) {
            // At level 1 a single call fills the whole block, and the loop ends.
            if (!fillBlockPointers(buffer, perBlock, blocks, remaining, counted))
                return false;
            break;
        }
        uint32_t child = 0;
        // Children are stored first, so their block numbers (allocated if needed) are known before
        // this block's word is written. Separate level buffers keep the child from overwriting the
        // parent.
        if (!storeIndirect(level - 1, next, child, levelBuffers, blocks, metadata, remaining,
                           counted))
            return false;
        writeLe32(buffer + 4 * i, child);
    }
    if (block == 0) {
        uint64_t goal = 0;
        // The goal is the first nonzero pointer. If every pointer is zero, the block stays
        // unallocated and is reported as 0.
        for (uint32_t i = 0; i < perBlock && goal == 0; i++)
            goal = readLe32(buffer + 4 * i);
        if (goal == 0) {
            pointer = 0;
            return true;
        }
        uint64_t first = goal;
        if (allocateClusters(first, 1, 2) != 1)
            return keepError(ENOSPC);
        if (first > kMaxPointer) {
            if (!freeClusters(first, 1))
                markModified();
            return setError(kExt2InvalidBlockNumber);
        }
        block = first;
        (*metadata)[index] = block;
    }
    if (!writeClusters(block, 1, buffer))
        return false;
    counted += blockSize / 512;
    pointer = (uint32_t)block;
    return true;
}

bool Ext2_Driver::storeBlockMap(Ext2Inode& inode, uint64_t size, BlockList* blocks,
                                Ext2BlockNumbers* metadata)
{
    unsigned char* words = inode.getBlock();
    memset(words, 0, kExt2InodeBlockSize);
    uint64_t blockSize = superBlock.getBlockSize();
    // For example, a size of 5000 with 1024-byte blocks needs 5 blocks.
    uint64_t remaining = (size + blockSize - 1) / blockSize;
    if (remaining == 0) {
        inode.setSectorCount(superBlock, 0);
        return true;
    }
    if (!blocks->setPosition(0)) {
        setError(EINVAL);
        markModified();
        return false;
    }
    operationDepth++;
    uint64_t counted = 0;
    bool ok = fillBlockPointers(words, kDirectPointers, blocks, remaining, counted);
    T_LevelBuffers levels((uint32_t)blockSize);
    // next is shared across levels, so the single, double and triple blocks consume metadata in
    // walk order.
    size_t next = 0;
    for (int level = 1; level <= 3 && ok && remaining != 0; level++) {
        uint32_t pointer = 0;
        ok = storeIndirect(level, next, pointer, levels.buffers, blocks, metadata, remaining,
                           counted);
        writeLe32(words + 4 * (kSingleSlot + level - 1), pointer);
    }
    if (ok && remaining != 0)
        ok = setError(kExt2TooManyBlocks);
    // The sector count is set to what was written, even when a later step failed.
    inode.setSectorCount(superBlock, counted);
    operationDepth--;
    if (!ok)
        markModified();
    return ok;
}
