// Flux_Ext2fsResize.cpp -- the end of an ext2 restore into another size:
// the groups kept, added and dropped brought in line with the new block
// count through the driver opened on the destination, then the resize
// inode, the counts and the bad-block list.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include <cstdlib>
#include <cstring>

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

uint64_t smaller(uint64_t a, uint64_t b)
{
    return a < b ? a : b;
}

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

// An uninitialised bitmap is written too: once written it is the truth.
void Flux_Ext2fs::storeWorkGroup()
{
    if (workGroup == kNoGroup)
        return;
    Ext2Desc* d = driver->descriptors[workGroup];
    if (workDirty || !d->isBlockBitmapInitialised()) {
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
    // Blocks past the new end are gone with it.
    if (block < sb.getFirstDataBlock() || block >= sb.getBlockCount())
        return;
    setBlockInGroupMap(block, false);
}

void Flux_Ext2fs::writeZeroBlocks(uint64_t first, uint64_t count)
{
    uint64_t blockSize = driver->superBlock.getBlockSize();
    const uint64_t kChunk = 64;
    AlignedBuffer zeros;
    uint64_t n = smaller(count, kChunk);
    memset(zeros.allocate((size_t)(n * blockSize), ioBufferAlignment()), 0, (size_t)(n * blockSize));
    for (uint64_t done = 0; done < count;) {
        uint64_t piece = smaller(kChunk, count - done);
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
    uint64_t length = smaller(bpg, sb.getBlockCount() - start);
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
    // The reserved descriptor blocks of a new backup: listed by the resize inode.
    if (layout.reservedDescriptorBlocks != 0 && sb.hasSuperBlockCopy(g))
        writeZeroBlocks(layout.firstDescriptorBlock + layout.descriptorBlockCount,
                        layout.reservedDescriptorBlocks);
}

// Every reserved descriptor block of group 0 lists, for each backup group
// in order, the block of its copy there. Entries follow the backup groups
// that came or went.
void Flux_Ext2fs::updateResizeInode()
{
    Ext2SuperBlock& sb = driver->superBlock;
    uint64_t blockSize = sb.getBlockSize();
    uint64_t newGroups = sb.getGroupCount();
    uint64_t low = smaller(newGroups, savedGroupCount);
    uint64_t high = newGroups > savedGroupCount ? newGroups : savedGroupCount;
    bool growing = newGroups > savedGroupCount;
    Ext2SuperBlock::T_GroupLayout zero;
    sb.getGroupLayout(0, &zero);
    uint64_t reserved = zero.reservedDescriptorBlocks;
    uint64_t firstReserved = zero.firstDescriptorBlock + zero.descriptorBlockCount;
    Ext2Inode* inode = driver->readInode(7);
    bool ok = inode != nullptr && readLe32(inode->getBlock() + 4 * kDoubleIndirectSlot) != 0;
    AlignedBuffer buffer;
    unsigned char* entries = static_cast<unsigned char*>(buffer.allocate((size_t)blockSize, ioBufferAlignment()));
    int64_t changed = 0;
    for (uint64_t i = 0; i < reserved && ok; ++i) {
        if (!driver->readClusters(firstReserved + i, 1, entries)) {
            ok = false;
            break;
        }
        uint64_t index = 0;
        for (uint64_t g = 1; g < high && ok; ++g) {
            if (!sb.hasSuperBlockCopy(g))
                continue;
            if (g >= low && index < blockSize / 4) {
                uint64_t copy = sb.getGroupFirstBlock(g) + 1 + zero.descriptorBlockCount + i;
                uint32_t entry = readLe32(entries + 4 * index);
                if (growing) {
                    ok = entry == 0;
                    writeLe32(entries + 4 * index, (uint32_t)copy);
                    ++changed;
                } else {
                    ok = entry == copy;
                    writeLe32(entries + 4 * index, 0);
                    --changed;
                }
            }
            ++index;
        }
        if (ok && !driver->writeClusters(firstReserved + i, 1, entries))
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
    uint64_t high = newGroups > savedGroupCount ? newGroups : savedGroupCount;
    for (uint64_t g = 0; g < high; ++g) {
        uint64_t start = sb.getGroupFirstBlock(g);
        if (g < newGroups && g < savedGroupCount) {
            uint64_t oldLength = smaller(bpg, savedBlockCount - start);
            uint64_t newLength = smaller(bpg, newBlocks - start);
            for (uint64_t bit = oldLength; bit < newLength; ++bit)
                setBlockInGroupMap(start + bit, false);
            // Past the new end: padding, whatever it was.
            for (uint64_t bit = newLength; bit < oldLength; ++bit)
                setBlockInGroupMap(start + bit, true);
            Ext2SuperBlock::T_GroupLayout layout;
            if (!metaBg && newDescriptors < savedDescriptorBlocks && sb.getGroupLayout(g, &layout))
                for (uint64_t k = newDescriptors; k < savedDescriptorBlocks; ++k)
                    freeBlock(layout.firstDescriptorBlock + k);
            if (g + 1 == newGroups && !driver->descriptors[g]->isBlockBitmapInitialised())
                loadWorkGroup(g);
        } else if (g < newGroups) {
            storeWorkGroup();
            initNewGroup(g);
        } else if (flex) {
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
        newGroups != savedGroupCount)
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
