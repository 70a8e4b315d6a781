// Ext2_DriverBitmaps.cpp -- the block and inode bitmaps of the ext2
// driver: read per group (computed for uninitialised groups), held whole
// in memory from the first need on, written back per group.
#include "filesystems/ext2/Ext2_Driver.h"

#include <cstring>

#include "filesystems/ext2/Ext2Errors.h"

namespace {

// Sets bits [first, first + count) of a byte bitmap, cut at limit.
void setBits(unsigned char* bitmap, uint64_t first, uint64_t count, uint64_t limit)
{
    for (uint64_t bit = first; bit < first + count && bit < limit; bit++)
        bitmap[bit / 8] |= (unsigned char)(1u << (bit % 8));
}

}  // namespace

// A BLOCK_UNINIT group's bitmap as mke2fs would have written it: the
// blocks past the volume's end, the superblock copy, the descriptor and
// reserved descriptor blocks, and the bitmaps and inode tables that lie in
// the group (any group's, with FLEX_BG).
void Ext2_Driver::computeUninitBlockBitmap(uint64_t group, unsigned char* buffer)
{
    uint64_t blockSize = superBlock.getBlockSize();
    uint64_t perGroup = superBlock.getBlocksPerGroup();
    uint64_t bits = blockSize * 8;
    // Only the first perGroup/8 bytes describe the group; the rest of the block is set to ones.
    // For example, 8192 blocks per group in a 4096-byte block gives 1024 zero bytes, then 3072
    // bytes of 0xFF.
    memset(buffer, 0, perGroup / 8);
    memset(buffer + perGroup / 8, 0xFF, blockSize - perGroup / 8);
    uint64_t groups = superBlock.getGroupCount();
    // The tail is the number of blocks in the last group. For example, 20000 data blocks at 8192
    // per group give a tail of 3616, so bits 3616 to 8191 of the last group are marked used. A
    // tail of 0 means the last group is full and nothing is marked.
    uint64_t tail = (superBlock.getBlockCount() - superBlock.getFirstDataBlock()) % perGroup;
    if (group + 1 == groups && tail != 0)
        setBits(buffer, tail, perGroup - tail, bits);
    // Descriptor, bitmap and table locations are absolute block numbers; subtracting start turns
    // one into a bit of this group, and only numbers in [start, end) mark anything.
    uint64_t start = superBlock.getGroupFirstBlock(group);
    uint64_t end = start + perGroup;
    // A superblock copy occupies the group's first block, bit 0.
    if (superBlock.hasSuperBlockCopy(group))
        setBits(buffer, 0, 1, bits);
    Ext2SuperBlock::T_GroupLayout layout;
    if (superBlock.getGroupLayout(group, &layout)) {
        // Both the descriptor blocks and the reserved descriptor blocks after them count as used.
        uint64_t count = (uint64_t)layout.descriptorBlockCount + layout.reservedDescriptorBlocks;
        for (uint64_t b = layout.firstDescriptorBlock; b < layout.firstDescriptorBlock + count; b++)
            if (b >= start && b < end)
                setBits(buffer, b - start, 1, bits);
    }
    // With FLEX_BG another group's bitmaps or inode table may lie in this group, so every
    // descriptor is scanned; without it only this group's own descriptor is.
    bool flex = superBlock.hasIncompat(kExt2IncompatFlexBg);
    uint64_t first = flex ? 0 : group;
    uint64_t last = flex ? descriptors.getSize() : group + 1;
    uint64_t tableBlocks = superBlock.getInodeTableBlocks();
    for (uint64_t g = first; g < last && g < descriptors.getSize(); g++) {
        const Ext2Desc* d = descriptors[g];
        uint64_t blockBitmapBlock = d->getBlockBitmap();
        uint64_t inodeBitmapBlock = d->getInodeBitmap();
        uint64_t table = d->getInodeTable();
        // A zero location is skipped rather than marking bit 0 of group 0.
        if (blockBitmapBlock != 0 && blockBitmapBlock >= start && blockBitmapBlock < end)
            setBits(buffer, blockBitmapBlock - start, 1, bits);
        if (inodeBitmapBlock != 0 && inodeBitmapBlock >= start && inodeBitmapBlock < end)
            setBits(buffer, inodeBitmapBlock - start, 1, bits);
        if (table == 0)
            continue;
        for (uint64_t b = table; b < table + tableBlocks; b++)
            if (b >= start && b < end)
                setBits(buffer, b - start, 1, bits);
    }
}

bool Ext2_Driver::readBlockBitmap(uint64_t group, unsigned char* buffer)
{
    if (group >= superBlock.getGroupCount() || group >= descriptors.getSize())
        return setError(kExt2InvalidGroup);
    Ext2Desc* d = descriptors[group];
    // An uninitialised group's map is computed instead of read, and nothing is written to the disk
    // here.
    if (!d->isBlockBitmapInitialised()) {
        computeUninitBlockBitmap(group, buffer);
        return true;
    }
    if (!readClusters(d->getBlockBitmap(), 1, buffer))
        return false;
    // The checksum covers only the group's perGroup/8 bytes, not the padding of ones after them.
    if (!d->checkBlockBitmapChecksum(buffer, superBlock.getBlocksPerGroup() / 8))
        return setError(kExt2BlockBitmapChecksum);
    return true;
}

bool Ext2_Driver::readInodeBitmap(uint64_t group, unsigned char* buffer)
{
    if (group >= superBlock.getGroupCount() || group >= descriptors.getSize())
        return setError(kExt2InvalidGroup);
    Ext2Desc* d = descriptors[group];
    uint64_t share = superBlock.getInodesPerGroup() / 8;
    // When the descriptor reports the inode table as uninitialised, the group's share is all clear
    // (every inode free) and the rest of the block all ones, without a read.
    if (!d->isInodeTableInitialised()) {
        memset(buffer, 0, share);
        memset(buffer + share, 0xFF, superBlock.getBlockSize() - share);
        return true;
    }
    if (!readClusters(d->getInodeBitmap(), 1, buffer))
        return false;
    if (!d->checkInodeBitmapChecksum(buffer, share))
        return setError(kExt2InodeBitmapChecksum);
    return true;
}

// The bytes of the whole map that belong to one group: a full share,
// except for the last group's remainder.
uint64_t Ext2_Driver::blockBitmapShare(uint64_t group) const
{
    uint64_t perGroup = superBlock.getBlocksPerGroup();
    uint64_t bits = superBlock.getBlockCount() - superBlock.getFirstDataBlock();
    // For example, 20000 bits at 8192 per group leave 3616 bits for group 2, or 452 bytes; 3617
    // bits would round up to 453 bytes.
    uint64_t remaining = bits - group * perGroup;
    if (remaining >= perGroup)
        return perGroup / 8;
    return (remaining + 7) / 8;
}

// One read per group; a group that fails (read error, checksum) leaves the
// map absent for the rest of the mount, so nothing is allocated or freed.
bool Ext2_Driver::loadBlockBitmap()
{
    // The flag is set before any read, so a failed load is remembered: later calls return false at
    // once because blockBitmap stays null.
    if (blockBitmapLoaded)
        return blockBitmap != nullptr;
    blockBitmapLoaded = true;
    BitMap* map = new BitMap;
    // Bit i of the map stands for block firstData + i.
    map->init(superBlock.getBlockCount() - superBlock.getFirstDataBlock(), sectorsPerBlock());
    // The shared scratch buffer holds one group's block at a time before its share is copied into
    // the map.
    unsigned char* buffer = static_cast<unsigned char*>(clusterBuffer.data());
    uint64_t perGroupBytes = superBlock.getBlocksPerGroup() / 8;
    for (uint64_t g = 0; g < superBlock.getGroupCount(); g++) {
        if (!readBlockBitmap(g, buffer)) {
            map->release();
            delete map;
            return false;
        }
        // Groups lie end to end in the map at g * perGroup/8 bytes; the last group copies only its
        // rounded-up share.
        memcpy(map->bits + g * perGroupBytes, buffer, blockBitmapShare(g));
    }
    blockBitmap = map;
    return true;
}

bool Ext2_Driver::loadInodeBitmap()
{
    if (inodeBitmapLoaded)
        return inodeBitmap != nullptr;
    inodeBitmapLoaded = true;
    BitMap* map = new BitMap;
    map->init(superBlock.getInodeCount(), 0);
    // The map is cleared before the group shares are copied in.
    map->clearRange(0, map->bitCount);
    unsigned char* buffer = static_cast<unsigned char*>(clusterBuffer.data());
    uint64_t share = superBlock.getInodesPerGroup() / 8;
    for (uint64_t g = 0; g < superBlock.getGroupCount(); g++) {
        if (!readInodeBitmap(g, buffer)) {
            map->release();
            delete map;
            return false;
        }
        // Each group contributes exactly inodesPerGroup/8 bytes at offset g * share.
        memcpy(map->bits + g * share, buffer, share);
    }
    inodeBitmap = map;
    return true;
}

bool Ext2_Driver::writeBlockBitmap(uint64_t group, unsigned char* buffer)
{
    Ext2Desc* d = descriptors[group];
    // The descriptor's checksum is recomputed from the share before the block goes to disk.
    d->setBlockBitmapChecksum(buffer, superBlock.getBlocksPerGroup() / 8);
    return writeClusters(d->getBlockBitmap(), 1, buffer);
}

bool Ext2_Driver::writeInodeBitmap(uint64_t group, unsigned char* buffer)
{
    Ext2Desc* d = descriptors[group];
    d->setInodeBitmapChecksum(buffer, superBlock.getInodesPerGroup() / 8);
    return writeClusters(d->getInodeBitmap(), 1, buffer);
}

// Every group is written even after a failure; the first code is kept.
bool Ext2_Driver::writeBlockBitmaps()
{
    if (!blockBitmapLoaded || blockBitmap == nullptr)
        return true;
    // The depth is raised for the whole loop and lowered after it, so it returns to its prior
    // value whether or not a write fails.
    operationDepth++;
    unsigned char* buffer = static_cast<unsigned char*>(clusterBuffer.data());
    uint64_t blockSize = superBlock.getBlockSize();
    uint64_t perGroupBytes = superBlock.getBlocksPerGroup() / 8;
    bool ok = true;
    for (uint64_t g = 0; g < superBlock.getGroupCount(); g++) {
        uint64_t share = blockBitmapShare(g);
        memcpy(buffer, blockBitmap->bits + g * perGroupBytes, share);
        // The padding of ones matches the layout that readBlockBitmap and computeUninitBlockBitmap
        // produce.
        memset(buffer + share, 0xFF, blockSize - share);
        int before = errorCode;
        if (!writeBlockBitmap(g, buffer)) {
            // If an earlier group already failed, that group's code is restored, so the first
            // failure's code survives.
            if (!ok)
                errorCode = before;
            ok = false;
        }
    }
    operationDepth--;
    return ok;
}

bool Ext2_Driver::writeInodeBitmaps()
{
    if (!inodeBitmapLoaded || inodeBitmap == nullptr)
        return true;
    operationDepth++;
    unsigned char* buffer = static_cast<unsigned char*>(clusterBuffer.data());
    uint64_t share = superBlock.getInodesPerGroup() / 8;
    // The padding is filled once before the loop, because each pass overwrites only the first
    // share bytes.
    memset(buffer, 0xFF, superBlock.getBlockSize());
    bool ok = true;
    for (uint64_t g = 0; g < superBlock.getGroupCount(); g++) {
        memcpy(buffer, inodeBitmap->bits + g * share, share);
        int before = errorCode;
        if (!writeInodeBitmap(g, buffer)) {
            if (!ok)
                errorCode = before;
            ok = false;
        }
    }
    operationDepth--;
    return ok;
}
