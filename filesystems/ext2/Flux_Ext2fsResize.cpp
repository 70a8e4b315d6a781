// Flux_Ext2fsResize.cpp -- the end of an ext2 restore into another size:
// the groups kept, added and dropped brought in line with the new block
// count through the driver opened on the destination, then the resize
// inode, the counts and the bad-block list.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/BasicArray.h"
#include "foundation/FormatAllocated.h"
#include "host/TransferLimits.h"
#include "filesystems/ext2/Ext2StreamMessages.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

const uint64_t kNoGroup = UINT64_MAX;
// bg_flags: the inode table holds zeros.
const uint16_t kInodeTableZeroed = 0x4;
// i_block[13], the double indirect block of the resize inode.
const unsigned kDoubleIndirectSlot = 13;

}  // namespace

void Flux_Ext2fs::fatalUnwritable()
{
    callFonctionErreurFatale(messageText(msgExt2StreamParametersUnwritable), 0);
}

void Flux_Ext2fs::loadWorkGroup(uint64_t g)
{
    if (workGroup == g)
        return;
    storeWorkGroup();
    if (!driver->readBlockBitmap(g, static_cast<unsigned char*>(workBlock.data())))
        callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamParametersUnreadable),
                                                 driver->getErrorText()),
                                 0);
    workGroup = g;
    workDirty = false;
}

// An uninitialised bitmap is written too: once written it is the truth,
// and so is the free count taken from it (one computed for a group of the
// saved size or with the saved backups would not match it).
void Flux_Ext2fs::storeWorkGroup()
{
    if (workGroup == kNoGroup)
        return;
    Ext2Desc* d = driver->descriptors[workGroup];
    if (workDirty || !d->isBlockBitmapInitialised()) {
        const Ext2SuperBlock& sb = driver->superBlock;
        uint64_t start = sb.getGroupFirstBlock(workGroup);
        BitMap view;
        view.bitCount = std::min<uint64_t>(sb.getBlocksPerGroup(), sb.getBlockCount() - start);
        view.bits = static_cast<unsigned char*>(workBlock.data());
        uint64_t free = view.countClearBits();
        view.bits = nullptr;
        if (free > d->getFreeBlocks())
            d->addFreeBlocks((uint32_t)(free - d->getFreeBlocks()));
        else
            d->subFreeBlocks((uint32_t)(d->getFreeBlocks() - free));
        if (!driver->writeBlockBitmap(workGroup, static_cast<unsigned char*>(workBlock.data())))
            fatalUnwritable();
        d->clearBlockUninit();
        d->refreshFlags();
    }
    workGroup = kNoGroup;
    workDirty = false;
}

// A block of a kept group: the group's free count follows its bitmap.
void Flux_Ext2fs::setBlockInGroupMap(uint64_t block, bool used)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    uint64_t bpg = sb.getBlocksPerGroup();
    uint64_t g = (block - sb.getFirstDataBlock()) / bpg;
    loadWorkGroup(g);
    uint64_t bit = (block - sb.getFirstDataBlock()) % bpg;
    unsigned char* bits = static_cast<unsigned char*>(workBlock.data());
    unsigned char mask = (unsigned char)(1u << (bit % 8));
    bool set = (bits[bit / 8] & mask) != 0;
    if (set == used)
        return;
    if (used) {
        bits[bit / 8] |= mask;
        driver->descriptors[g]->subFreeBlocks(1);
    } else {
        bits[bit / 8] &= (unsigned char)~mask;
        driver->descriptors[g]->addFreeBlocks(1);
    }
    workDirty = true;
}

void Flux_Ext2fs::freeBlock(uint64_t block)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    // Blocks past the new end are gone with it; 0 is no block (a pointer
    // cleared when its group was dropped).
    if (block == 0 || block < sb.getFirstDataBlock() || block >= sb.getBlockCount())
        return;
    setBlockInGroupMap(block, false);
}

void Flux_Ext2fs::writeZeroBlocks(uint64_t first, uint64_t count)
{
    uint64_t blockSize = driver->superBlock.getBlockSize();
    const uint64_t kChunk = 64;
    AlignedBuffer zeros;
    uint64_t n = std::min<uint64_t>(count, kChunk);
    memset(zeros.allocate((size_t)(n * blockSize), ioBufferAlignment()), 0, (size_t)(n * blockSize));
    for (uint64_t done = 0; done < count;) {
        uint64_t piece = std::min<uint64_t>(kChunk, count - done);
        if (!driver->writeClusters(first + done, piece, zeros.data()))
            fatalUnwritable();
        done += piece;
    }
}

// Each new group keeps its own bitmaps and inode table, right after its
// superblock copy and descriptor blocks: the group is wholly new, so
// nothing there belongs to anything else.
void Flux_Ext2fs::initNewGroup(uint64_t g)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    uint64_t bpg = sb.getBlocksPerGroup();
    uint64_t ipg = sb.getInodesPerGroup();
    uint64_t itb = sb.getInodeTableBlocks();
    uint64_t blockSize = sb.getBlockSize();
    uint64_t start = sb.getGroupFirstBlock(g);
    uint64_t length = std::min<uint64_t>(bpg, sb.getBlockCount() - start);
    Ext2SuperBlock::T_GroupLayout layout;
    uint64_t used = sb.hasSuperBlockCopy(g) ? 1 : 0;
    if (sb.getGroupLayout(g, &layout))
        used = layout.firstDescriptorBlock - start + layout.descriptorBlockCount +
               layout.reservedDescriptorBlocks;
    uint64_t blockBitmap = start + used;
    uint64_t metadata = used + 2 + itb;

    Ext2Desc* d = driver->descriptors[g];
    d->clear();
    d->setBlockBitmap(blockBitmap);
    d->setInodeBitmap(blockBitmap + 1);
    d->setInodeTable(blockBitmap + 2);
    d->addFreeBlocks((uint32_t)(length - metadata));
    d->addFreeInodes((uint32_t)ipg);
    d->setUnusedInodes((uint32_t)ipg);
    if (sb.hasMetadataChecksums() || sb.hasRoCompat(kExt2RoCompatGdtCsum))
        writeLe16(d->getBytes() + 18, kInodeTableZeroed);
    d->refreshFlags();

    unsigned char* bits = static_cast<unsigned char*>(workBlock.data());
    memset(bits, 0, (size_t)blockSize);
    BitMap view;
    view.bitCount = blockSize * 8;
    view.bits = bits;
    view.setRange(0, metadata);
    view.setRange(length, blockSize * 8 - length);
    bool ok = driver->writeBlockBitmap(g, bits);
    view.clearRange(0, blockSize * 8);
    view.setRange(ipg, blockSize * 8 - ipg);
    ok = ok && driver->writeInodeBitmap(g, bits);
    view.bits = nullptr;
    if (!ok)
        fatalUnwritable();
    writeZeroBlocks(blockBitmap + 2, itb);
}

// The backup groups in the order the resize inode lists them, at most
// limit of them: with sparse_super2 the two of the pair, else every group
// below groups that holds a copy.
static void listBackupGroups(const Ext2SuperBlock& sb, const uint64_t pair[2], uint64_t groups,
                             uint64_t limit, BasicArray<uint64_t, uint64_t const>& list)
{
    if (sb.hasCompat(kExt2CompatSparseSuper2)) {
        for (int k = 0; k < 2; ++k)
            if (pair[k] != 0 && list.getSize() < limit)
                list.add(pair[k]);
        return;
    }
    for (uint64_t g = 1; g < groups && list.getSize() < limit; ++g)
        if (sb.hasSuperBlockCopy(g))
            list.add(g);
}

// Every reserved descriptor block of group 0 lists, for each backup group
// in order, the block of its copy there. Entries follow the backup groups
// that came or went; the copies of a new backup group start as zeros.
void Flux_Ext2fs::updateResizeInode()
{
    Ext2SuperBlock& sb = driver->superBlock;
    uint64_t blockSize = sb.getBlockSize();
    Ext2SuperBlock::T_GroupLayout zero;
    sb.getGroupLayout(0, &zero);
    uint64_t reserved = zero.reservedDescriptorBlocks;
    uint64_t firstReserved = zero.firstDescriptorBlock + zero.descriptorBlockCount;
    uint64_t newPair[2] = { sb.get32(kSbBackupBgs), sb.get32(kSbBackupBgs + 4) };
    BasicArray<uint64_t, uint64_t const> before;
    BasicArray<uint64_t, uint64_t const> after;
    listBackupGroups(sb, savedBackupGroups, savedGroupCount, blockSize / 4, before);
    listBackupGroups(sb, newPair, sb.getGroupCount(), blockSize / 4, after);
    size_t entries = before.getSize() > after.getSize() ? before.getSize() : after.getSize();
    for (size_t j = 0; j < after.getSize(); ++j)
        if (j >= before.getSize() || before[j] != after[j])
            writeZeroBlocks(sb.getGroupFirstBlock(after[j]) + 1 + zero.descriptorBlockCount, reserved);
    Ext2Inode* inode = driver->readInode(7);
    bool ok = inode != nullptr && readLe32(inode->getBlock() + 4 * kDoubleIndirectSlot) != 0;
    AlignedBuffer buffer;
    unsigned char* block = static_cast<unsigned char*>(buffer.allocate((size_t)blockSize, ioBufferAlignment()));
    int64_t changed = 0;
    for (uint64_t i = 0; i < reserved && ok; ++i) {
        if (!driver->readClusters(firstReserved + i, 1, block)) {
            ok = false;
            break;
        }
        for (size_t j = 0; j < entries && ok; ++j) {
            uint64_t old = j < before.getSize() ? before[j] : 0;
            uint64_t now = j < after.getSize() ? after[j] : 0;
            if (old == now)
                continue;
            uint64_t expected = old == 0 ? 0 : sb.getGroupFirstBlock(old) + 1 + zero.descriptorBlockCount + i;
            uint64_t copy = now == 0 ? 0 : sb.getGroupFirstBlock(now) + 1 + zero.descriptorBlockCount + i;
            ok = readLe32(block + 4 * j) == expected;
            writeLe32(block + 4 * j, (uint32_t)copy);
            changed += (now != 0 ? 1 : 0) - (old != 0 ? 1 : 0);
        }
        if (ok && !driver->writeClusters(firstReserved + i, 1, block))
            ok = false;
    }
    if (ok && changed != 0) {
        int64_t units = (int64_t)(blockSize / 512) * changed;
        inode->setSectorCount(sb, (uint64_t)((int64_t)inode->getSectorCount(sb) + units));
        ok = driver->writeInode(*inode);
    }
    delete inode;
    if (!ok) {
        if (errorCallback != nullptr)
            errorCallback(messageText(msgExt2StreamResizeInode));
        driver->markModified();
        driver->clearError();
    }
}

void Flux_Ext2fs::updateFilesystem()
{
    Ext2SuperBlock& sb = driver->superBlock;
    driver->startModification();
    uint64_t blockSize = sb.getBlockSize();
    uint64_t bpg = sb.getBlocksPerGroup();
    uint64_t itb = sb.getInodeTableBlocks();
    uint64_t newGroups = sb.getGroupCount();
    uint64_t newBlocks = sb.getBlockCount();
    uint64_t newDescriptors = sb.getClassicDescriptorBlocks();
    bool metaBg = sb.hasIncompat(kExt2IncompatMetaBg);
    bool flex = sb.hasIncompat(kExt2IncompatFlexBg);
    workBlock.allocate((size_t)blockSize, ioBufferAlignment());
    workGroup = kNoGroup;
    workDirty = false;
    bool sparse2 = sb.hasCompat(kExt2CompatSparseSuper2);
    if (sparse2)
        updateBackupGroups();
    uint64_t high = newGroups > savedGroupCount ? newGroups : savedGroupCount;
    for (uint64_t g = 0; g < high; ++g) {
        uint64_t start = sb.getGroupFirstBlock(g);
        if (g < newGroups && g < savedGroupCount) {
            uint64_t oldLength = std::min<uint64_t>(bpg, savedBlockCount - start);
            uint64_t newLength = std::min<uint64_t>(bpg, newBlocks - start);
            for (uint64_t bit = oldLength; bit < newLength; ++bit)
                setBlockInGroupMap(start + bit, false);
            // Past the new end: padding, whatever it was.
            for (uint64_t bit = newLength; bit < oldLength; ++bit)
                setBlockInGroupMap(start + bit, true);
            Ext2SuperBlock::T_GroupLayout layout;
            if (!metaBg && newDescriptors < savedDescriptorBlocks && sb.getGroupLayout(g, &layout) &&
                heldBackupBefore(g))
                for (uint64_t k = newDescriptors; k < savedDescriptorBlocks; ++k)
                    freeBlock(layout.firstDescriptorBlock + k);
            if (g + 1 == newGroups && !driver->descriptors[g]->isBlockBitmapInitialised())
                loadWorkGroup(g);
        } else if (g < newGroups) {
            storeWorkGroup();
            initNewGroup(g);
        } else if (flex) {
            // Pointers cleared when room was made over them.
            const Ext2Desc* d = driver->descriptors[g];
            freeBlock(d->getBlockBitmap());
            freeBlock(d->getInodeBitmap());
            for (uint64_t k = 0; k < itb && d->getInodeTable() != 0; ++k)
                freeBlock(d->getInodeTable() + k);
        }
    }
    storeWorkGroup();
    workBlock.release();
    // Slots of dropped groups keep nothing of them.
    for (uint64_t g = newGroups; g < driver->descriptors.getSize(); ++g)
        driver->descriptors[g]->clear();
    if (sb.hasCompat(kExt2CompatResizeInode) && sb.get16(kSbReservedGdtBlocks) != 0 && !metaBg &&
        (!sb.hasIncompat(kExt2Incompat64Bit) || newBlocks <= 0xFFFFFFFFull) &&
        (sparse2 || newGroups != savedGroupCount))
        updateResizeInode();
    if (metaBg && sb.get32(kSbFirstMetaBg) > sb.getDescriptorBlockCount())
        sb.set32(kSbFirstMetaBg, (uint32_t)sb.getDescriptorBlockCount());
    // The counts follow the descriptors, now exact.
    uint64_t freeBlocks = 0;
    uint64_t freeInodes = 0;
    for (uint64_t g = 0; g < newGroups; ++g) {
        freeBlocks += driver->descriptors[g]->getFreeBlocks();
        freeInodes += driver->descriptors[g]->getFreeInodes();
    }
    sb.setFreeBlockCount(freeBlocks);
    sb.setFreeInodeCount((uint32_t)freeInodes);
    driver->diskFreeBlocks = freeBlocks;
    driver->diskFreeInodes = (uint32_t)freeInodes;
    driver->metadataDirty = true;
    driver->clearError();
    if (!driver->resetBadClusters() && errorCallback != nullptr) {
        char* text = driver->formatErrorMessage(messageText(msgExt2StreamBadSectorsReset), nullptr,
                                                true, 0);
        errorCallback(text);
        free(text);
    }
    driver->clearError();
    if (!driver->flush())
        fatalUnwritable();
}
