// Ext2_DriverInodes.cpp -- inodes in their tables: read, write (or hold
// while writes are deferred), the first write into an uninitialised table,
// and the removal of a link with the freeing of its last one.
#include "filesystems/ext2/Ext2_Driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ext2/Ext2Crc.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2FileMode.h"
#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// The extended-attribute block's header.
enum { kAclMagicOffset = 0, kAclRefCount = 4, kAclBlockCount = 8, kAclChecksum = 16 };
// Compared against the word at kAclMagicOffset of the attribute block before its reference count
// is touched.
const uint32_t kAclMagic = 0xEA020000u;

}  // namespace

// Returns a new inode that the caller owns and must delete, or null with the error set. Inode n is
// 1-based: with 8192 inodes per group, 256-byte inodes and 4096-byte blocks, n = 8200 gives group
// 1, slot 7, byte offset 1792, so block 0 of that group's table at 1792.
Ext2Inode* Ext2_Driver::readInode(uint64_t n)
{
    // Inode 0 and numbers past the superblock's inode count are rejected before any group
    // arithmetic.
    if (n < 1 || n > superBlock.getInodeCount()) {
        keepError(kExt2InvalidInodeNumber);
        return nullptr;
    }
    // A held copy is newer than the disk while writes are deferred, so it wins; a fresh copy is
    // returned so the caller's delete never frees the held one.
    for (size_t i = 0; i < heldInodes.getSize(); i++)
        if (heldInodes[i]->number == n)
            return new Ext2Inode(*heldInodes[i]);
    uint64_t blockSize = superBlock.getBlockSize();
    uint64_t inodeSize = superBlock.getInodeSize();
    uint64_t group = (n - 1) / superBlock.getInodesPerGroup();
    uint64_t offset = inodeSize * ((n - 1) % superBlock.getInodesPerGroup());
    // Only the descriptors in memory are checked here; a group past them fails rather than
    // indexing out of range.
    if (group >= descriptors.getSize()) {
        setError(kExt2InvalidGroup);
        return nullptr;
    }
    Ext2Desc* d = descriptors[group];
    uint64_t block = d->getInodeTable() + offset / blockSize;
    uint64_t inBlock = offset % blockSize;
    Ext2Inode* inode;
    // No disk read happens here; the zeroed inode still passes through validate below.
    if (!d->isInodeTableInitialised()) {
        // Never written since mke2fs: reads as zeros.
        unsigned char* zeros = static_cast<unsigned char*>(allocMemory(inodeSize));
        memset(zeros, 0, inodeSize);
        inode = new Ext2Inode(n, zeros, (uint32_t)inodeSize);
        free(zeros);
    } else if (inBlock + inodeSize > blockSize) {
        uint64_t blocks = (inBlock + inodeSize + blockSize - 1) / blockSize;
        unsigned char* temporary = static_cast<unsigned char*>(allocMemory(blocks * blockSize));
        if (!readClusters(block, blocks, temporary)) {
            free(temporary);
            return nullptr;
        }
        inode = new Ext2Inode(n, temporary + inBlock, (uint32_t)inodeSize);
        free(temporary);
    } else {
        unsigned char* buffer = static_cast<unsigned char*>(inodeBlockBuffer.data());
        // The cached number is zeroed before the read so a failed read never leaves the buffer
        // claiming a block it does not hold; 0 stands for no cached block.
        if (block != inodeBlockNumber) {
            inodeBlockNumber = 0;
            if (!readClusters(block, 1, buffer))
                return nullptr;
            inodeBlockNumber = block;
        }
        inode = new Ext2Inode(n, buffer + inBlock, (uint32_t)inodeSize);
    }
    // A nonzero result is an error code for setError; the inode is freed and not returned.
    int error = inode->validate(superBlock);
    if (error != 0) {
        delete inode;
        setError(error);
        return nullptr;
    }
    return inode;
}

// The slot's block goes through the cached inode block; an inode that
// straddles blocks cannot exist (the inode size divides the block size).
bool Ext2_Driver::writeInode(const Ext2Inode& inode)
{
    operationDepth++;
    bool ok = false;
    uint64_t n = inode.number;
    // Called before any check, so even a write that is refused or only held drops what is kept for
    // n.
    forgetKeptDirectory(n);
    if (n < 1 || n > superBlock.getInodeCount()) {
        keepError(kExt2InvalidInodeNumber);
    } else if (deferWrites) {
        size_t i = 0;
        while (i < heldInodes.getSize() && heldInodes[i]->number != n)
            i++;
        if (i < heldInodes.getSize())
            heldInodes.setAt(new Ext2Inode(inode), i);
        else
            heldInodes.add(new Ext2Inode(inode));
        ok = true;
    } else {
        uint64_t blockSize = superBlock.getBlockSize();
        uint64_t group = (n - 1) / superBlock.getInodesPerGroup();
        uint64_t offset = superBlock.getInodeSize() * ((n - 1) % superBlock.getInodesPerGroup());
        // An uninitialised table is zeroed first, so the other slots of the block read back as
        // zeros rather than whatever the disk held.
        if (initInodeTable(group)) {
            uint64_t block = descriptors[group]->getInodeTable() + offset / blockSize;
            unsigned char* buffer = static_cast<unsigned char*>(inodeBlockBuffer.data());
            // The block is read, patched at the slot and written whole; the cache is reused when
            // it already holds this block.
            bool loaded = block == inodeBlockNumber;
            if (!loaded) {
                inodeBlockNumber = 0;
                loaded = readClusters(block, 1, buffer);
            }
            if (loaded) {
                Ext2Inode copy(inode);
                copy.store(superBlock, buffer + offset % blockSize);
                // The cache is claimed only once the buffer holds the patched block, and dropped
                // again if the write fails, since the disk then differs from it.
                inodeBlockNumber = block;
                ok = writeClusters(block, 1, buffer);
                if (!ok)
                    inodeBlockNumber = 0;
            }
        }
    }
    // Every failure, the invalid number included, marks the volume modified.
    if (!ok)
        markModified();
    operationDepth--;
    return ok;
}

// The bitmap is loaded first, while the flag still says how to read it.
bool Ext2_Driver::initInodeTable(uint64_t group)
{
    if (group >= superBlock.getGroupCount() || group >= descriptors.getSize())
        return setError(kExt2InvalidGroup);
    Ext2Desc* d = descriptors[group];
    if (d->isInodeTableInitialised())
        return true;
    if (!loadInodeBitmap())
        return false;
    // One zeroed block in the shared cluster buffer serves for every block of the table.
    unsigned char* zeros = static_cast<unsigned char*>(clusterBuffer.data());
    memset(zeros, 0, superBlock.getBlockSize());
    uint64_t table = d->getInodeTable();
    uint64_t count = superBlock.getInodeTableBlocks();
    // The cached inode block would go stale once the table is zeroed, so it is dropped when it
    // lies inside the table.
    if (inodeBlockNumber >= table && inodeBlockNumber < table + count)
        inodeBlockNumber = 0;
    // A failure part way leaves the group marked uninitialised, so a later write zeroes the whole
    // table again.
    for (uint64_t b = 0; b < count; b++)
        if (!writeClusters(table + b, 1, zeros))
            return false;
    // The cleared flag reaches the disk only with the descriptors at the next flush.
    d->clearInodeUninit();
    metadataDirty = true;
    return true;
}

// The attribute block loses one reference: the last frees it. Its header
// and checksum must be sound before the count changes.
bool Ext2_Driver::releaseAclBlock(Ext2Inode* inode)
{
    uint64_t block = inode->getAclBlock(superBlock);
    unsigned char* buffer = static_cast<unsigned char*>(clusterBuffer.data());
    // The shared cluster buffer is overwritten here.
    if (!readClusters(block, 1, buffer))
        return false;
    // The word at kAclBlockCount must be 1; any other value is refused before the reference count
    // changes.
    if (readLe32(buffer + kAclMagicOffset) != kAclMagic || readLe32(buffer + kAclBlockCount) != 1)
        return setError(kExt2AttributeDefinition);
    uint32_t blockSize = superBlock.getBlockSize();
    bool summed = superBlock.hasMetadataChecksums();
    unsigned char number[8];
    writeLe64(number, block);
    // The seed chains the volume's checksum seed with the block number as 8 little-endian bytes,
    // so the same content at another block sums differently.
    uint32_t seed = crc32cUpdate(superBlock.checksumSeed(), number, 8);
    if (summed) {
        uint32_t stored = readLe32(buffer + kAclChecksum);
        // The checksum covers the whole block with its own field zeroed; the stored value is put
        // back before the comparison.
        writeLe32(buffer + kAclChecksum, 0);
        uint32_t crc = crc32cUpdate(seed, buffer, blockSize);
        writeLe32(buffer + kAclChecksum, stored);
        if (crc != stored)
            return setError(kExt2AclBlockChecksum);
    }
    uint32_t references = readLe32(buffer + kAclRefCount);
    // A count of 0 is treated as the last reference and frees the block.
    if (references <= 1) {
        if (!freeClusters(block, 1))
            return false;
    } else {
        writeLe32(buffer + kAclRefCount, references - 1);
        if (summed) {
            writeLe32(buffer + kAclChecksum, 0);
            // The field is zeroed before summing again, matching how the stored sum was checked.
            writeLe32(buffer + kAclChecksum, crc32cUpdate(seed, buffer, blockSize));
        }
        if (!writeClusters(block, 1, buffer))
            return false;
    }
    // Only the inode in memory loses its pointer; the caller writes it.
    inode->setAclBlock(superBlock, 0);
    return true;
}

// The last link (2 for a directory, counting its ".") deletes the inode
// and frees what it owns; reserved inodes and inodes without links stay
// as they are; other links just lower the count.
bool Ext2_Driver::unlinkInode(uint64_t n, bool* isDirectory)
{
    // *isDirectory is set only when the inode can be read.
    operationDepth++;
    bool ok = false;
    Ext2Inode* inode = readInode(n);
    if (inode != nullptr) {
        bool directory = inode->isDirectory();
        *isDirectory = directory;
        uint16_t links = inode->getLinks();
        uint16_t type = inode->getMode() & kExt2ModeTypeMask;
        bool hasBlocks = type == kExt2ModeRegular || type == kExt2ModeDirectory || type == kExt2ModeSymLink;
        // Inodes below the first non-reserved one are never deleted here; a directory with 2 links
        // counts as its last.
        bool deletes = (links == 1 || (links == 2 && directory)) && n >= getFirstInode();
        if (deletes) {
            // A type that neither owns blocks nor is a device, fifo or socket is refused with
            // EINVAL.
            if (!hasBlocks && type != kExt2ModeBlockDevice && type != kExt2ModeCharDevice &&
                type != kExt2ModeFifo && type != kExt2ModeSocket) {
                setError(EINVAL);
            } else {
                bool aclReleased = false;
                ok = true;
                // Order: the attribute block, then the data blocks, then the deleted mark and the
                // directory count, then the inode and its bitmap bit. Each step runs only if the
                // ones before succeeded.
                if (superBlock.hasCompat(kExt2CompatExtAttr) && inode->getAclBlock(superBlock) != 0) {
                    ok = releaseAclBlock(inode);
                    aclReleased = ok;
                }
                if (ok && hasBlocks)
                    ok = freeFileBlocks(inode);
                if (ok) {
                    inode->clearDeleted();
                    if (directory)
                        ok = decrementUsedDirs(getInodeGroup(n));
                }
                if (ok) {
                    ok = writeInode(*inode) && freeInode(n);
                    if (!ok)
                        markModified();
                } else if (aclReleased) {
                    writeInode(*inode);
                    markModified();
                }
            }
        } else if (links < 3 && (n == 2 || directory || links != 2)) {
            ok = true;
        } else {
            inode->setLinks((uint16_t)(links - 1));
            ok = writeInode(*inode);
            if (!ok)
                markModified();
        }
        // readInode returned an owned copy.
        delete inode;
    }
    operationDepth--;
    return ok;
}
