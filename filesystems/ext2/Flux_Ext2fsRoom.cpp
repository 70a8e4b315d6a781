// Flux_Ext2fsRoom.cpp -- room for a new superblock copy at the start of a
// group that becomes a sparse_super2 backup group: free blocks are taken,
// bitmaps and inode tables in the way are moved further into the group (or
// forgotten with the groups dropped), data in the way makes it impossible.
// The restore limits run the same search without changing anything.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include <algorithm>
#include <cstring>

#include "foundation/BasicArray.h"
#include "foundation/FormatAllocated.h"
#include "host/TransferLimits.h"
#include "filesystems/ext2/Ext2StreamMessages.h"
#include "filesystems/ext2/Ext2_Driver.h"

namespace {

// Which descriptor field a move rewrites; T_Move keeps it as a plain int in its kind field.
enum MoveKind { kMoveBlockBitmap, kMoveInodeBitmap, kMoveInodeTable };

// One bitmap or inode table found inside the room. The search only records moves, and nothing is
// copied or rewritten until the whole room has been found, so a search that fails leaves the disk
// unchanged.
struct T_Move
{
    // Index of the descriptor whose field gets the new block.
    uint64_t group;
    int kind;
    uint64_t from;   // block
    uint64_t to;     // block offset in the group; unused for a dropped group
    // Set when the owning group lies past g. These groups are cut off, so the block is not copied
    // and the descriptor field is set to 0.
    bool dropped;
};

typedef BasicArray<T_Move, T_Move const> T_Moves;

}  // namespace

// Finds where in group g the new superblock copy goes and how many blocks it needs. Under meta_bg,
// a group that already holds its descriptor block keeps that block and gets one block after it,
// which fails when the group has reserved descriptor blocks. Otherwise the copy starts at offset 0
// with its descriptors. For example, 2 descriptor blocks and no reserved ones give offset 0 and
// count 3.
bool Flux_Ext2fs::backupRoom(const Ext2SuperBlock& sb, uint64_t g, uint64_t descriptorBlocks,
                             uint64_t* offset, uint64_t* count)
{
    Ext2SuperBlock::T_GroupLayout layout;
    bool holds = sb.getGroupLayout(g, &layout);
    uint64_t perBlock = sb.getDescriptorsPerBlock();
    // A group counts as meta_bg-covered when its descriptor block index, g / perBlock, is at or
    // past s_first_meta_bg; the perBlock test keeps the division from dividing by zero.
    bool metaCovered = sb.hasIncompat(kExt2IncompatMetaBg) && perBlock != 0 &&
                       g / perBlock >= sb.get32(kSbFirstMetaBg);
    if (holds && metaCovered) {
        // Its own descriptor block moves one block on, behind the copy.
        *offset = layout.descriptorBlockCount;
        *count = 1;
        return layout.reservedDescriptorBlocks == 0;
    }
    *offset = 0;
    *count = 1 + (metaCovered ? 0 : descriptorBlocks + layout.reservedDescriptorBlocks);
    return true;
}

// Copies count blocks through the driver in pieces of at most 64, starting from the end. For count
// 130 the pieces start at block offsets 66, 2 and 0. A failed read is fatal and reports the
// driver's error text.
void Flux_Ext2fs::copyBlocks(uint64_t from, uint64_t to, uint64_t count)
{
    uint64_t blockSize = driver->superBlock.getBlockSize();
    const uint64_t kChunk = 64;
    AlignedBuffer buffer;
    buffer.allocate((size_t)(std::min<uint64_t>(count, kChunk) * blockSize), ioBufferAlignment());
    // From the end: the place moved to lies above the one moved from and
    // may overlap it.
    for (uint64_t done = 0; done < count;) {
        uint64_t piece = std::min<uint64_t>(kChunk, count - done);
        uint64_t at = count - done - piece;
        if (!driver->readClusters(from + at, piece, buffer.data()))
            callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamParametersUnreadable),
                                                     driver->getErrorText()),
                                     0);
        if (!driver->writeClusters(to + at, piece, buffer.data()))
            fatalUnwritable();
        done += piece;
    }
}

// Frees blocks offset..offset+count-1 of group g, whose new length is length blocks. A free block
// is simply claimed; a block holding some group's bitmap or inode table is moved to a free place
// further into g; any other used block makes the call fail. With dryRun nothing is written, and
// only the result and *highest come back.
bool Flux_Ext2fs::makeRoomInGroup(uint64_t g, uint64_t offset, uint64_t count, uint64_t groups,
                                  uint64_t length, bool dryRun, uint64_t* highest)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    uint64_t blockSize = sb.getBlockSize();
    uint64_t itb = sb.getInodeTableBlocks();
    uint64_t start = sb.getGroupFirstBlock(g);
    uint64_t bpg = sb.getBlocksPerGroup();
    if (!dryRun)
        storeWorkGroup();
    BitMap map;
    // One bitmap block per group, so the map has blockSize * 8 bits.
    map.init(blockSize * 8, 1);
    if (!driver->readBlockBitmap(g, map.bits)) {
        map.release();
        callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamParametersUnreadable),
                                                 driver->getErrorText()),
                                 0);
    }
    BitMap before;
    // The bitmap as it was on disk, so that only bits that changed are written back.
    BitMap::copy(&before, map);
    // Nothing is placed past the group's new end.
    map.setRange(length, map.bitCount - length);
    // With flex_bg any group below groups can keep its metadata in g; without it, only g itself is
    // searched. Both are capped by the descriptor count.
    bool flex = sb.hasIncompat(kExt2IncompatFlexBg);
    uint64_t first = flex ? 0 : g;
    uint64_t last = std::min<uint64_t>(flex ? groups : g + 1, driver->descriptors.getSize());
    T_Moves moves;
    // The highest bit used so far; it starts at the room's last block and rises with each
    // relocation.
    uint64_t top = offset + count - 1;
    bool ok = offset + count <= length;
    // Walks the room from its last block down; the k-- > 0 test avoids wrapping the unsigned
    // counter.
    for (uint64_t k = count; ok && k-- > 0;) {
        uint64_t bit = offset + k;
        if (!map.testBit(bit)) {
            map.setRange(bit, 1);
            continue;
        }
        uint64_t block = start + bit;
        bool found = false;
        for (uint64_t h = first; h < last && !found && ok; ++h) {
            const Ext2Desc* d = driver->descriptors[h];
            T_Move move = { h, kMoveInodeTable, 0, 0, h > g };
            uint64_t table = d->getInodeTable();
            if (table != 0 && block >= table && block < table + itb) {
                found = true;
                move.from = table;
                // A table that is not wholly inside g cannot be moved within it.
                if (table < start || table + itb > start + bpg) {
                    ok = false;
                    break;
                }
                // The whole table is freed first, so the search can reuse its blocks, including
                // those outside the room.
                map.clearRange(table - start, itb);
                if (!move.dropped) {
                    // The search starts two blocks past the room, leaving the two slots just after
                    // it for the bitmaps. For offset 0 and count 3, the block bitmap is looked for
                    // from 3, the inode bitmap from 4 and the table from 5. On success, position
                    // holds where the run starts.
                    uint64_t position = offset + count + 2;
                    uint64_t run = 0;
                    ok = map.findClearRunOfLength(itb, position, run);
                    if (ok) {
                        map.setRange(position, itb);
                        move.to = position;
                        top = top > position + itb - 1 ? top : position + itb - 1;
                    }
                }
                // The room block itself, freed with the table.
                map.setRange(bit, 1);
            } else if (block == d->getInodeBitmap() || block == d->getBlockBitmap()) {
                found = true;
                move.kind = block == d->getInodeBitmap() ? kMoveInodeBitmap : kMoveBlockBitmap;
                move.from = block;
                if (!move.dropped) {
                    uint64_t position = offset + count + (move.kind == kMoveInodeBitmap ? 1 : 0);
                    uint64_t run = 0;
                    // Looks for a single free bit, starting at the slot given by the bitmap's
                    // kind.
                    ok = map.findClearRunBelow(position, run, map.bitCount, 1);
                    if (ok) {
                        map.setRange(position, 1);
                        move.to = position;
                        top = top > position ? top : position;
                    }
                }
            }
            if (found && ok)
                moves.add(move);
        }
        // A used block that is no descriptor's bitmap or table holds data, and then there is no
        // room.
        ok = ok && found;
    }
    if (ok && !dryRun) {
        // The bitmap first, while the descriptors still say where it is.
        for (uint64_t bit = 0; bit < length; ++bit)
            if (map.testBit(bit) != before.testBit(bit))
                setBlockInGroupMap(start + bit, map.testBit(bit));
        // Each move copies the contents first and then points the descriptor field at the new
        // block, or at 0 for a dropped group.
        for (size_t i = 0; i < moves.getSize(); ++i) {
            const T_Move& move = moves[i];
            Ext2Desc* d = driver->descriptors[move.group];
            uint64_t to = move.dropped ? 0 : start + move.to;
            if (!move.dropped)
                copyBlocks(move.from, to, move.kind == kMoveInodeTable ? itb : 1);
            if (move.kind == kMoveInodeTable)
                d->setInodeTable(to);
            else if (move.kind == kMoveInodeBitmap)
                d->setInodeBitmap(to);
            else
                d->setBlockBitmap(to);
        }
        storeWorkGroup();
    }
    map.release();
    before.release();
    // Only a successful search reports its highest block.
    if (ok && highest != nullptr)
        *highest = top;
    return ok;
}
