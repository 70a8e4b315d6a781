// Flux_Ext2fsLimits.cpp -- the smallest and largest destinations an ext2
// backup can be restored into: blocks keep their numbers, so the smallest
// ends after the last group that holds data or used inodes.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/FormatAllocated.h"
#include "filesystems/ext2/Ext2StreamMessages.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

// The n-th group (from 0) after group 0 that holds a superblock backup
// under sparse_super: 1, 3, 5, 7, 9, 25, 27, 49, ...; past the list's
// reach, UINT64_MAX.
uint64_t sparseBackupGroup(uint64_t n)
{
    // The three cursors hold the next unused power of 3, 5 and 7, and group starts at 1, the
    // answer for n = 0; each pass takes the smallest cursor, so n = 4 runs through 3, 5, 7 and 9.
    uint64_t p3 = 3, p5 = 5, p7 = 7;
    uint64_t group = 1;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t next = std::min<uint64_t>({ p3, p5, p7 });
        // Past 32-bit group numbers the result is UINT64_MAX, so a caller comparing it with a
        // group count never cuts there.
        if (next > 0xFFFFFFFFull)
            return UINT64_MAX;
        group = next;
        // Powers of different primes never coincide, so exactly one cursor advances each pass and
        // no group is counted twice.
        if (next == p3)
            p3 *= 3;
        else if (next == p5)
            p5 *= 5;
        else
            p7 *= 7;
    }
    return group;
}

}  // namespace

uint64_t Flux_Ext2fs::getMaximumRestoreSize()
{
    if (driver == nullptr)
        return maximumRestoreSize;
    const Ext2SuperBlock& sb = superBlock;
    uint64_t first = sb.getFirstDataBlock();
    uint64_t bpg = sb.getBlocksPerGroup();
    bool resizeInode = sb.hasCompat(kExt2CompatResizeInode) && sb.get16(kSbReservedGdtBlocks) != 0;
    // 48-bit block numbers are allowed only with 64bit and no resize inode in use; otherwise the
    // limit is 32 bits.
    uint64_t blocks = sb.hasIncompat(kExt2Incompat64Bit) && !resizeInode ? 0xFFFFFFFFFFFFull
                                                                          : 0xFFFFFFFFull;
    // The group count must fit 32 bits.
    blocks = std::min<uint64_t>(blocks, bpg * 0xFFFFFFFFull + first);
    // The total inode count, groups times inodes per group, must fit 32 bits.
    blocks = std::min<uint64_t>(blocks, (0xFFFFFFFFull / sb.getInodesPerGroup()) * bpg + first);
    // The descriptor blocks of the saved volume are never grown.
    uint64_t descriptorReach = sb.getDescriptorBlockCount() * sb.getDescriptorsPerBlock() * bpg;
    // For example, one descriptor block of 32 descriptors at 8192 blocks per group reaches 262144
    // blocks past the first data block.
    blocks = std::min<uint64_t>(blocks, descriptorReach + first);
    // Two backup groups at most with sparse_super2: always listed.
    if (resizeInode && !sb.hasCompat(kExt2CompatSparseSuper2)) {
        // One reserved block lists the copies of itself in every backup group.
        uint64_t groups = (blocks - first + bpg - 1) / bpg;
        // Each reserved block holds blockSize / 4 32-bit entries. With 1024-byte blocks that is
        // 256, so the volume is cut to end before the group returned for 257.
        uint64_t limit = sparseBackupGroup(sb.getBlockSize() / 4 + 1);
        if (limit < groups)
            blocks = limit * bpg + first;
    }
    return blocks * spb();
}

uint64_t Flux_Ext2fs::getMinimumRestoreSize()
{
    if (driver == nullptr)
        return minimumRestoreSize;
    const Ext2SuperBlock& sb = superBlock;
    uint64_t first = sb.getFirstDataBlock();
    uint64_t bpg = sb.getBlocksPerGroup();
    uint64_t ipg = sb.getInodesPerGroup();
    uint64_t itb = sb.getInodeTableBlocks();
    uint64_t groups = sb.getGroupCount();
    uint64_t blockSize = sb.getBlockSize();
    bool flex = sb.hasIncompat(kExt2IncompatFlexBg);
    BitMap blocksMap;
    blocksMap.init(blockSize * 8, 1);
    BitMap inodes;
    inodes.init(blockSize * 8, 1);
    uint64_t g = groups - 1;
    uint64_t b = 0;
    uint64_t highest = 0;
    for (;;) {
        if (!driver->readBlockBitmap(g, blocksMap.bits))
            callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamParametersUnreadable),
                                                     driver->getErrorText()),
                                     0);
        const Ext2Desc* d = driver->descriptors[g];
        uint64_t start = sb.getGroupFirstBlock(g);
        Ext2SuperBlock::T_GroupLayout layout;
        bool hasDescriptors = sb.getGroupLayout(g, &layout);
        uint64_t descriptorEnd =
            layout.firstDescriptorBlock + layout.descriptorBlockCount + layout.reservedDescriptorBlocks;
        // This is the last bit of the group: with 20000 blocks, first data block 0 and 8192 per
        // group, the last group's top bit is 19999 % 8192 = 3615.
        uint64_t position = g + 1 == groups ? (sb.getBlockCount() - first - 1) % bpg : bpg - 1;
        uint64_t length = 0;
        bool metadataMet = false;
        bool ended = false;
        // Used blocks are visited from the top of the group down. The first one that is neither
        // this group's metadata nor a later group's ends the walk.
        while (!ended && blocksMap.findSetRunBackwards(position, length, 8)) {
            for (uint64_t k = 0; k < length && !ended; ++k) {
                uint64_t block = start + position - k;
                bool own = (block >= d->getInodeTable() && block < d->getInodeTable() + itb) ||
                           block == d->getInodeBitmap() || block == d->getBlockBitmap() ||
                           (block == start && sb.hasSuperBlockCopy(g)) ||
                           (hasDescriptors && block >= layout.firstDescriptorBlock && block < descriptorEnd);
                if (own) {
                    // Only the topmost metadata block is recorded. If a data block lower down ends
                    // the walk, c still covers this metadata through highest.
                    if (!metadataMet) {
                        metadataMet = true;
                        if (!driver->readInodeBitmap(g, inodes.bits))
                            callFonctionErreurFatale(
                                formatAllocated(messageText(msgExt2StreamParametersUnreadable),
                                                driver->getErrorText()),
                                0);
                        highest = std::max<uint64_t>(highest, block);
                        // A group with any inode in use must stay whole up to its metadata, so the
                        // walk stops at that block.
                        if (inodes.countClearBitsInRange(0, ipg) != ipg) {
                            b = block;
                            ended = true;
                        }
                    }
                    continue;
                }
                bool later = false;
                // With flex_bg, a later group's bitmaps and inode table can sit in this group;
                // they leave with that group and do not pin the size.
                for (uint64_t h = g + 1; flex && h < groups && !later; ++h) {
                    const Ext2Desc* other = driver->descriptors[h];
                    later = (block >= other->getInodeTable() && block < other->getInodeTable() + itb) ||
                            block == other->getInodeBitmap() || block == other->getBlockBitmap();
                }
                if (!later) {
                    b = block;
                    ended = true;
                }
            }
            // This stops once a run reaches bit 0, before position would wrap below zero.
            if (ended || position < length)
                break;
            position -= length;
        }
        if (ended)
            break;
        // If no metadata block was met, the inode bitmap is read here instead, so a group with
        // used inodes is still kept.
        if (!metadataMet) {
            if (!driver->readInodeBitmap(g, inodes.bits))
                callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamParametersUnreadable),
                                                         driver->getErrorText()),
                                         0);
            if (inodes.countClearBitsInRange(0, ipg) != ipg) {
                b = start + 1;
                break;
            }
        }
        // Group 0 is always kept, even when it holds nothing.
        if (g == 0) {
            b = start + 1;
            break;
        }
        // The top recorded for this group no longer counts once the group is dropped.
        highest = 0;
        // The group before would end the volume and so hold a backup.
        if (sb.hasCompat(kExt2CompatSparseSuper2) && !sb.hasSuperBlockCopy(g - 1)) {
            uint64_t offset = 0;
            uint64_t count = 0;
            uint64_t top = 0;
            if (!backupRoom(sb, g - 1, sb.getClassicDescriptorBlocks(), &offset, &count) ||
                !makeRoomInGroup(g - 1, offset, count, groups, bpg, true, &top)) {
                // If group g-1 cannot take a backup, group g is kept so the volume ends after it.
                b = start + 1;
                break;
            }
            highest = sb.getGroupFirstBlock(g - 1) + top;
        }
        --g;
    }
    blocksMap.release();
    inodes.release();
    uint64_t c = std::max<uint64_t>(highest, b) + 1;
    uint64_t endGroup = g;
    uint64_t perBlock = sb.getDescriptorsPerBlock();
    uint64_t descriptorBlocks = sb.getDescriptorBlockCount();
    if (sb.hasCompat(kExt2CompatResizeInode) || flex) {
        // This is the number of descriptor blocks needed for the groups up to c. For example, with
        // 32 descriptors per block and 3 blocks but only 1 needed, endGroup becomes 64, the first
        // group the last block describes, so every descriptor block still describes a group.
        uint64_t needed = ((c - first + bpg - 1) / bpg + perBlock - 1) / perBlock;
        if (descriptorBlocks > needed) {
            endGroup = (descriptorBlocks - 1) * perBlock;
            c = sb.getGroupFirstBlock(endGroup) + 1;
            // The walk made room there for a whole group only: the
            // smallest volume ending in it holds that room too.
            uint64_t offset = 0;
            uint64_t count = 0;
            uint64_t top = 0;
            if (lastGroupTakesNewBackup(sb, c) &&
                backupRoom(sb, endGroup, sb.getClassicDescriptorBlocks(), &offset, &count) &&
                makeRoomInGroup(endGroup, offset, count, groups, bpg, true, &top))
                c = std::max<uint64_t>(c, sb.getGroupFirstBlock(endGroup) + top + 1);
        }
    }
    Ext2SuperBlock::T_GroupLayout zero;
    sb.getGroupLayout(0, &zero);
    // The last group must fit a full set of metadata sized by group 0's layout: the inode table,
    // descriptor and reserved blocks, and four more.
    c = std::max<uint64_t>(c, sb.getGroupFirstBlock(endGroup) + itb + zero.descriptorBlockCount +
                                  zero.reservedDescriptorBlocks + 4);
    // This is the group holding block c-1, capped to the saved groups. Its bitmaps and inode
    // table, which flex_bg may place elsewhere, must fall inside the volume.
    uint64_t holder = std::min<uint64_t>((c - 1 - first) / bpg, groups - 1);
    const Ext2Desc* d = driver->descriptors[holder];
    if (c <= d->getInodeTable() + itb)
        c = d->getInodeTable() + itb + 1;
    if (c <= d->getInodeBitmap() + 1)
        c = d->getInodeBitmap() + 2;
    if (c <= d->getBlockBitmap() + 1)
        c = d->getBlockBitmap() + 2;
    // The result never exceeds the saved volume's block count.
    c = std::min<uint64_t>(c, sb.getBlockCount());
    return c * spb();
}
