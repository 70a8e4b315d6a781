// Ext2_File.cpp -- regular files of an ext2/3/4 volume.
#include "filesystems/ext2/Ext2_File.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2Extent.h"
#include "filesystems/ext2/Ext2InodeContent.h"
#include "foundation/Allocation.h"
#include "imaging/io/IoCodes.h"

namespace {

// At or past this byte position a write needs useLargeFiles(true) to succeed.
const uint64_t kSmallFileEnd = 0xFFFFFFFFull;   // the last byte without LARGE_FILE, plus one

}  // namespace

// Inline data is taken only when the flag is set and inlineEntryOffset is nonzero. The buffer gets
// one extra zero byte, and iBlock is zeroed because it holds no map for an inline file.
Ext2_File::Ext2_File(Ext2_Driver* driver_, unsigned openMode_, uint64_t size_, BlockList* blocks_,
                     const Ext2Inode& inode, Ext2BlockNumbers* metadata_, Ext2NodeBuffers* nodes_,
                     bool* failed)
    : Fichier_Generique(driver_, openMode_, size_, blocks_), inodeNumber(inode.number),
      metadata(metadata_), nodes(nodes_), inlineBuffer(nullptr), inlineCapacity(0),
      flags(inode.getFlags()), hasAcl(inode.getAclBlock(driver_->superBlock) != 0)
{
    *failed = false;
    if ((flags & kExt2InodeInlineData) && inode.inlineEntryOffset != 0) {
        inlineCapacity = inode.inlineCapacity;
        inlineBuffer = static_cast<unsigned char*>(allocMemory(inlineCapacity + 1));
        memset(inlineBuffer, 0, inlineCapacity + 1);
        memset(iBlock, 0, sizeof(iBlock));
        // Failure: fewer inline bytes than the size, or an unreadable entry. The buffer is freed,
        // so isInline turns false while flags keep the inline bit.
        if (inode.inlineSize < size || !inode.readInlineData(inlineBuffer, (uint32_t)size)) {
            driver_->errorCode = kDriverReadIncomplete;
            free(inlineBuffer);
            inlineBuffer = nullptr;
            *failed = true;
        }
    } else {
        memcpy(iBlock, inode.getBlock(), sizeof(iBlock));
    }
}

Ext2_File::~Ext2_File()
{
    free(inlineBuffer);
    delete metadata;
    delete nodes;
}

Ext2_Driver* Ext2_File::ext2Driver() const
{
    return static_cast<Ext2_Driver*>(getDriver());
}

bool Ext2_File::mayGrow() const
{
    // The open modes whose values run from kOpenAppend to kOpenCreate, on a file not yet closed.
    return !closed && openMode >= kOpenAppend && openMode <= kOpenCreate;
}

uint64_t Ext2_File::read(void* buffer, size_t length)
{
    if (!isInline())
        return Fichier_Generique::read(buffer, length);
    // An inline file is served from inlineBuffer with its own size and position.
    return readInodeContent(this, inlineBuffer, size, position, buffer, length);
}

uint64_t Ext2_File::writeInPlace(const void* data, size_t length)
{
    if (!isInline())
        return Fichier_Generique::writeInPlace(data, length);
    return rewriteInodeContent(this, inlineBuffer, size, position, data, length);
}

// M blocks for the map (the whole 32-bit range for extents), less what
// i_blocks could not count, the ACL block included.
uint64_t Ext2_File::blockLimit(uint64_t* sectorLimit) const
{
    const Ext2SuperBlock& sb = ext2Driver()->superBlock;
    uint64_t blockSize = sb.getBlockSize();
    uint64_t perBlock = blockSize / 4;
    uint64_t perBlockSectors = blockSize / 512;
    uint64_t maxBlocks = 0xFFFFFFFFull;
    if (!(flags & kExt2InodeExtents)) {
        uint64_t m = 12 + perBlock + perBlock * perBlock + perBlock * perBlock * perBlock;
        maxBlocks = m < maxBlocks ? m : maxBlocks;
    }
    *sectorLimit = sb.isDynamic() && sb.hasRoCompat(kExt2RoCompatHugeFile)
                       ? perBlockSectors * 0xFFFFFFFFFFFFull
                       : 0xFFFFFFFFull;
    // hasAcl adds one block. With 4096-byte blocks and no huge-file feature: 8 sectors per block,
    // and the map allows 1074791436 blocks, whose 8598331488 sectors exceed 4294967295, so the
    // limit becomes 4294967295 / 8 - hasAcl = 536870911 - hasAcl.
    if ((maxBlocks + hasAcl) * perBlockSectors > *sectorLimit)
        maxBlocks = *sectorLimit / perBlockSectors - hasAcl;
    return maxBlocks;
}

bool Ext2_File::settledBeforeGrowth(const void* data, size_t length, uint64_t* done)
{
    Ext2_Driver* d = ext2Driver();
    // Any error left over is cleared first, so errorCode afterwards belongs to this write.
    d->clearError();
    *done = 0;
    if (!mayGrow()) {
        d->errorCode = kIoInvalidOpenMode;
        return true;
    }
    if (length == 0)
        return true;
    // Written so that no sum can overflow: a piece wholly inside the current size goes in place
    // and needs no allocation.
    if (position <= size && length <= size - position) {
        *done = writeInPlace(data, length);
        return true;
    }
    if (d->readOnly) {
        d->errorCode = kDriverReadOnly;
        return true;
    }
    return false;
}

// A write past the limits is cut to what fits and reports EFBIG.
uint64_t Ext2_File::write(const void* data, size_t length)
{
    uint64_t done = 0;
    if (settledBeforeGrowth(data, length, &done))
        return done;
    Ext2_Driver* d = ext2Driver();
    operationDepth++;
    uint64_t result = 0;
    uint64_t blockSize = d->getClusterSize();
    uint64_t sectorLimit = 0;
    uint64_t maxBlocks = blockLimit(&sectorLimit);
    // A position at or past kSmallFileEnd, or past the block limit, writes nothing and reports
    // EFBIG; anything else goes to the inline or the block path.
    if (position > kSmallFileEnd - 1 && !d->useLargeFiles(true))
        d->errorCode = EFBIG;
    else if (position >= maxBlocks * blockSize)
        d->errorCode = EFBIG;
    else if (isInline())
        result = leaveInline(data, length);
    else
        result = writeBlocks(data, length);
    operationDepth--;
    return result;
}

// Fits: stays inline. Else the file moves to blocks: the old bytes up to
// the position are written again, then the new ones. When the old bytes
// cannot be written the file goes back to inline as it was.
uint64_t Ext2_File::leaveInline(const void* data, size_t length)
{
    Ext2_Driver* d = ext2Driver();
    d->startModification();
    // Overflow-safe fit test against the capacity; the new end becomes the size, and entryDirty
    // makes flush store the inline bytes.
    if (position <= inlineCapacity && length <= inlineCapacity - position) {
        memcpy(inlineBuffer + position, data, length);
        position += length;
        size = position;
        entryDirty = true;
        return length;
    }
    // The inline buffer is detached and the flag cleared so the recursive write below takes the
    // block path, starting from the empty map resetContent makes.
    unsigned char* old = inlineBuffer;
    uint64_t oldSize = size;
    uint64_t oldPosition = position;
    inlineBuffer = nullptr;
    flags &= ~kExt2InodeInlineData;
    resetContent();
    uint64_t written = Ext2_File::write(old, oldPosition);
    // The old bytes did not all reach the blocks: those allocated are freed, and the inline
    // buffer, position, size and flags come back. The map area is zeroed again, and an error code
    // is always left.
    if (written < oldPosition) {
        int code = d->errorCode;
        Ext2_File::truncate();
        inlineBuffer = old;
        position = oldPosition;
        size = oldSize;
        flags = (flags | kExt2InodeInlineData) & ~kExt2InodeExtents;
        memset(iBlock, 0, sizeof(iBlock));
        d->errorCode = code != 0 ? code : kDriverBadSectorWrite;
        return 0;
    }
    free(old);
    // The old buffer is freed only after its bytes are on disk.
    return Ext2_File::write(data, length);
}

uint64_t Ext2_File::writeBlocks(const void* data, size_t length)
{
    Ext2_Driver* d = ext2Driver();
    const Ext2SuperBlock& sb = d->superBlock;
    uint64_t blockSize = d->getClusterSize();
    uint64_t perBlockSectors = blockSize / 512;
    bool extents = (flags & kExt2InodeExtents) != 0;
    uint64_t sectorLimit = 0;
    uint64_t maxBlocks = blockLimit(&sectorLimit);
    uint64_t wanted = length;
    bool cut = false;
    // Example without large files: position 0xFFFFFF00 and length 0x200 leave 0xFF bytes, and
    // EFBIG is reported at the end.
    if (position < kSmallFileEnd && wanted > kSmallFileEnd - position && !d->useLargeFiles(true)) {
        wanted = kSmallFileEnd - position;
        cut = true;
    }
    if (wanted > maxBlocks * blockSize - position) {
        wanted = maxBlocks * blockSize - position;
        cut = true;
    }
    d->startModification();
    // With no goal in the list, allocation starts at the first block of the inode's group; a
    // block-mapped file cannot address past 32 bits, so such a goal falls back to 0.
    uint64_t goal = blocks->getAllocationGoal();
    if (goal == 0) {
        goal = sb.getGroupFirstBlock(d->getInodeGroup(inodeNumber));
        if (!extents && goal > 0xFFFFFFFFull)
            goal = 0;
    }
    // Position 5000 with 4000 bytes and 4096-byte blocks needs (9000 + 4095) / 4096 = 3 blocks.
    uint64_t needed = (position + wanted + blockSize - 1) / blockSize;
    bool shortOfBlocks = false;
    if (needed > blocks->totalBlocks) {
        uint64_t missing = needed - blocks->totalBlocks;
        uint32_t added = d->growFile(goal, (uint32_t)missing, flags, iBlock, blocks, metadata, nodes);
        shortOfBlocks = added < missing;
        // Over the i_blocks limit: blocks go back one at a time.
        while (blocks->totalBlocks != 0 &&
               (metadata->getSize() + hasAcl + blocks->totalBlocks) * perBlockSectors > sectorLimit) {
            if (!d->shrinkFile(1, flags, iBlock, blocks, metadata, nodes))
                break;
            cut = true;
        }
    }
    uint64_t held = blocks->totalBlocks * blockSize;
    if (held < position + wanted) {
        // When no byte of the piece has a block, nothing is written and ENOSPC or EFBIG is
        // reported, unless an error is already set.
        if (held <= position) {
            if (d->errorCode == 0)
                d->errorCode = shortOfBlocks ? ENOSPC : EFBIG;
            return 0;
        }
        wanted = held - position;
    }
    // An error from the allocation is kept ahead of any from the data write.
    int code = d->errorCode;
    uint64_t start = position;
    // The size is raised first so the whole piece lies within the file for writeInPlace.
    size = position + wanted;
    entryDirty = true;
    uint64_t result = Fichier_Generique::writeInPlace(data, (size_t)wanted);
    // After a short write the size stops at what was written, and the blocks past it are freed: a
    // size of 10000 keeps 3 blocks of 4096.
    if (result < wanted) {
        if (code == 0)
            code = d->errorCode;
        size = start + result;
        position = size;
        uint64_t keep = (size + blockSize - 1) / blockSize;
        if (blocks->totalBlocks > keep)
            d->shrinkFile(blocks->totalBlocks - keep, flags, iBlock, blocks, metadata, nodes);
    }
    // First the earliest error, then ENOSPC for a short allocation, then EFBIG for a cut write.
    d->errorCode = code;
    if (d->errorCode == 0 && shortOfBlocks)
        d->errorCode = ENOSPC;
    if (d->errorCode == 0 && cut)
        d->errorCode = EFBIG;
    return result;
}

bool Ext2_File::truncate()
{
    Ext2_Driver* d = ext2Driver();
    d->clearError();
    if (!mayGrow()) {
        d->errorCode = kIoInvalidOpenMode;
        return false;
    }
    if (d->readOnly) {
        d->errorCode = kDriverReadOnly;
        return false;
    }
    // A block file that is already empty returns without starting a modification.
    if (!isInline() && size == 0 && blocks->totalBlocks == 0)
        return true;
    operationDepth++;
    d->startModification();
    // An inline file has no blocks to free; when freeing fails, the content is not reset.
    bool ok = isInline() || blocks->totalBlocks == 0 ||
              d->shrinkFile(blocks->totalBlocks, flags, iBlock, blocks, metadata, nodes);
    if (ok)
        resetContent();
    operationDepth--;
    return ok;
}

void Ext2_File::resetContent()
{
    Ext2_Driver* d = ext2Driver();
    size = 0;
    position = 0;
    entryDirty = true;
    // On a volume with extents, an emptied block file always becomes extent-mapped with a fresh
    // list and an empty root, whatever it used before.
    if (!isInline() && d->superBlock.hasIncompat(kExt2IncompatExtents)) {
        flags |= kExt2InodeExtents;
        delete blocks;
        blocks = new BlockList(d, kExt2ExtentLimit);
        if (nodes == nullptr)
            nodes = new Ext2NodeBuffers;
        nodes->removeAll();
        if (metadata != nullptr)
            metadata->removeAll();
        ext2InitExtentRoot(iBlock);
        return;
    }
    flags &= ~kExt2InodeExtents;
    memset(iBlock, 0, sizeof(iBlock));
    // Only the capacity is cleared; the extra byte past it stays zero from the constructor.
    if (isInline())
        memset(inlineBuffer, 0, inlineCapacity);
}

// The map first, then the inode; a failure keeps the volume marked.
bool Ext2_File::flush()
{
    // The base flush runs first; the inode is read and rewritten only when entryDirty is set.
    if (!Fichier_Generique::flush())
        return false;
    if (!entryDirty)
        return true;
    Ext2_Driver* d = ext2Driver();
    operationDepth++;
    // An in-place write of an inline file or a fast link changes the inode
    // without having marked the volume.
    d->startModification();
    Ext2Inode* inode = d->readInode(inodeNumber);
    bool ok = inode != nullptr;
    if (ok && isInline()) {
        // The inode gets the inline bytes, the size and the time, and flags turn inline with
        // extents off.
        ok = inode->writeInlineData(inlineBuffer, (uint32_t)size);
        if (ok) {
            inode->setSize(d->superBlock, size);
            inode->touchModified();
            inode->setFlags((inode->getFlags() & ~kExt2InodeExtents) | kExt2InodeInlineData);
        } else {
            d->errorCode = kDriverBadSectorWrite;
        }
    } else if (ok) {
        // A block file's inode loses any inline data, takes iBlock as its map, and keeps the
        // extents bit from this file's flags; storeFileMap then writes the map before the inode
        // itself.
        inode->removeInlineData(false);
        memcpy(inode->getBlock(), iBlock, sizeof(iBlock));
        inode->setSize(d->superBlock, size);
        inode->touchModified();
        inode->setFlags((inode->getFlags() & ~(kExt2InodeExtents | kExt2InodeInlineData)) |
                        (flags & kExt2InodeExtents));
        ok = d->storeFileMap(*inode, size, blocks, metadata, nodes);
    }
    if (ok)
        ok = d->writeInode(*inode);
    // Cleared even on failure, so a later flush does not retry; the volume stays marked modified
    // instead.
    entryDirty = false;
    if (!ok)
        d->markModified();
    delete inode;
    operationDepth--;
    return ok;
}

bool Ext2_File::checkZeroData(const unsigned char* data, size_t length, uint32_t offsetInCluster,
                              uint64_t logicalCluster, uint64_t firstCluster,
                              uint32_t clusterCount, bool hole)
{
    // Kept so a successful initialisation can hide the error the base check left.
    int entryCode = driver->errorCode;
    if (Fichier_Generique::checkZeroData(data, length, offsetInCluster, logicalCluster,
                                         firstCluster, clusterCount, hole))
        return true;
    // Only non-hole data in an extent-mapped file with node buffers can initialise an extent.
    if (hole || !(flags & kExt2InodeExtents) || nodes == nullptr)
        return false;
    if (!initialiseExtent(data, length, offsetInCluster, logicalCluster, clusterCount))
        return false;
    driver->errorCode = entryCode;
    return true;
}

// The whole extent is written: zeros before and after the piece, the data
// at its offset. Only then does the extent count as initialised.
bool Ext2_File::initialiseExtent(const unsigned char* data, size_t length, uint32_t offsetInBlock,
                                 uint64_t logical, uint32_t blockCount)
{
    Ext2_Driver* d = ext2Driver();
    Ext2ExtentBuffer root(iBlock, kExt2ExtentRootSize);
    Ext2ExtentPosition at;
    // The logical block must fall inside an extent; a gap is EINVAL.
    if (!ext2FindExtent(root, *nodes, logical, &at) || at.gap) {
        d->errorCode = EINVAL;
        return false;
    }
    // Node 0 is the root kept in iBlock; other nodes are 1-based in nodes.
    Ext2ExtentBuffer* node = at.node == 0 ? &root : (*nodes)[at.node - 1];
    Ext2Extent* extent = node->getExtent(at.entry);
    uint64_t first = extent->getFirstBlock();
    uint32_t extentLength = extent->getLength();
    // The piece must end inside the same uninitialised extent.
    if (!extent->isUninitialised() || logical + blockCount > first + extentLength) {
        d->errorCode = EINVAL;
        return false;
    }
    d->startModification();
    uint64_t blockSize = d->getClusterSize();
    unsigned char* buffer = static_cast<unsigned char*>(d->clusterBuffer.data());
    uint64_t start = extent->getStart();
    // Extent starting at logical 100 with 3 blocks of 1024 bytes, logical 101, offset 200, 300
    // bytes: pieceStart is 1224. Block 1 gets data bytes 0 to 300 at 200 to 500, and blocks 0 and
    // 2 are all zeros.
    uint64_t pieceStart = (logical - first) * blockSize + offsetInBlock;
    for (uint32_t i = 0; i < extentLength; i++) {
        memset(buffer, 0, blockSize);
        uint64_t blockStart = (uint64_t)i * blockSize;
        uint64_t from = pieceStart > blockStart ? pieceStart : blockStart;
        uint64_t to = pieceStart + length < blockStart + blockSize ? pieceStart + length
                                                                    : blockStart + blockSize;
        if (from < to)
            memcpy(buffer + (from - blockStart), data + (from - pieceStart), to - from);
        if (!d->writeClusters(start + i, 1, buffer))
            return false;
    }
    // The extent is marked initialised before the block list; when the list refuses, the extent
    // goes back to uninitialised and EINVAL is reported.
    extent->setLength(extentLength, false);
    if (!blocks->markInitialised(first, extentLength)) {
        extent->setLength(extentLength, true);
        d->errorCode = EINVAL;
        return false;
    }
    // The changed extent reaches the disk with the inode at the next flush.
    entryDirty = true;
    return true;
}
