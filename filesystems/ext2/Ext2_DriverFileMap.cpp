// Ext2_DriverFileMap.cpp -- a file's map as a whole: loading it by its
// kind, growing, shrinking and writing it back; opening files by inode;
// the bad-block list of inode 1 and its reset.
#include "filesystems/ext2/Ext2_Driver.h"

#include <cerrno>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2Extent.h"
#include "filesystems/ext2/Ext2FileMode.h"
#include "filesystems/ext2/Ext2_Device.h"
#include "filesystems/ext2/Ext2_IPC.h"
#include "filesystems/ext2/Ext2_SymLink.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

// Both map lists are emptied first, so they end up holding only this inode's map blocks (and, for
// extents, node buffers) in the order the loaders insert them; when the caller passes no metadata
// list, a local one collects them and is dropped on return.
BlockList* Ext2_Driver::loadBlockList(const Ext2Inode& inode, Ext2BlockNumbers* metadata,
                                      Ext2NodeBuffers* nodes)
{
    uint64_t size = inode.getSize(superBlock);
    Ext2BlockNumbers local;
    Ext2BlockNumbers* list = metadata != nullptr ? metadata : &local;
    list->removeAll();
    if (nodes != nullptr)
        nodes->removeAll();
    uint32_t flags = inode.getFlags();
    // With inline data the contents live in the inode, so the list has no blocks; its limit only
    // follows whether the volume uses extents. A size larger than the inline space is refused.
    if ((flags & kExt2InodeInlineData) && inode.inlineEntryOffset != 0) {
        if (inode.inlineSize < size) {
            setError(kExt2InvalidSize);
            return nullptr;
        }
        bool extents = superBlock.hasIncompat(kExt2IncompatExtents);
        return new BlockList(this, extents ? kExt2ExtentLimit : kExt2BlockMapLimit);
    }
    uint64_t blockSize = superBlock.getBlockSize();
    // Rounded up: a size of 5000 with 4096-byte blocks gives 2 blocks, and a size of 0 gives 0.
    uint64_t blockCount = (size + blockSize - 1) / blockSize;
    // Logical block numbers are 32-bit, so a larger count could not be mapped.
    if (blockCount > 0xFFFFFFFFu) {
        setError(kExt2InvalidSize);
        return nullptr;
    }
    BlockList* blocks = (flags & kExt2InodeExtents) ? loadExtentMap(inode, blockCount, list, nodes)
                                                    : loadBlockMap(inode, size, blockCount, list);
    // A loader can fail after entering some blocks or nodes; clearing them keeps the caller from
    // holding half a map.
    if (blocks == nullptr) {
        list->removeAll();
        if (nodes != nullptr)
            nodes->removeAll();
    }
    return blocks;
}

// Returns how many blocks were actually added, which can be fewer than count when the map cannot
// take them all.
uint32_t Ext2_Driver::growFile(uint64_t goal, uint32_t count, uint32_t flags, unsigned char* root,
                               BlockList* blocks, Ext2BlockNumbers* metadata,
                               Ext2NodeBuffers* nodes)
{
    if (flags & kExt2InodeExtents)
        return growExtents(goal, count, root, blocks, metadata, nodes);
    return growBlockMap(goal, count, blocks, metadata);
}

bool Ext2_Driver::shrinkFile(uint64_t count, uint32_t flags, unsigned char* root,
                             BlockList* blocks, Ext2BlockNumbers* metadata,
                             Ext2NodeBuffers* nodes)
{
    if (flags & kExt2InodeExtents)
        return shrinkExtents(count, root, blocks, metadata, nodes);
    return shrinkBlockMap(count, blocks, metadata);
}

bool Ext2_Driver::storeFileMap(Ext2Inode& inode, uint64_t size, BlockList* blocks,
                               Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes)
{
    uint32_t flags = inode.getFlags();
    if ((flags & kExt2InodeInlineData) && inode.inlineEntryOffset != 0) {
        inode.setSectorCount(superBlock, 0);
        return true;
    }
    // A symlink this short with no blocks keeps no map: zero sectors, and the extents flag cleared
    // so its inode block area is not taken for an extent root.
    if ((inode.getMode() & kExt2ModeTypeMask) == kExt2ModeSymLink && size <= 59 &&
        blocks->totalBlocks == 0) {
        inode.setSectorCount(superBlock, 0);
        inode.setFlags(flags & ~kExt2InodeExtents);
        return true;
    }
    // Only extent files use nodes; block-mapped files write their map from the metadata list
    // alone.
    if (flags & kExt2InodeExtents)
        return writeExtentNodes(inode, blocks, metadata, nodes);
    return storeBlockMap(inode, size, blocks, metadata);
}

// The object takes the block list and the map lists over; a failure
// deletes them with it.
Fichier_Driver* Ext2_Driver::openFileById(uint64_t identifier, uint64_t size, unsigned mode,
                                          uint64_t key, IO_DirEntry::T_FileType type)
{
    clearError();
    // The key names the open file; a second open of the same key fails instead of making a second
    // object.
    if (findOpenFile(key) != nullptr) {
        setError(kIoAlreadyOpen);
        return nullptr;
    }
    if (type == IO_DirEntry::kFileDirectory) {
        setError(EINVAL);
        return nullptr;
    }
    if (type == IO_DirEntry::kFileOther) {
        setError(kIoTypeNotSupported);
        return nullptr;
    }
    Ext2Inode* inode = readInode(identifier);
    if (inode == nullptr)
        return nullptr;
    Fichier_Driver* file = nullptr;
    bool failed = false;
    // The requested type must match the type recorded in the inode's mode.
    if (ext2ModeToFileType(inode->getMode()) != type) {
        setError(kIoNotSameType);
    } else if (!(type == IO_DirEntry::kFileRegular && useLargeFiles(false)) &&
               readLe32(inode->raw + kInodeSizeHigh) != 0) {
        setError(kExt2InvalidSize);
    } else if (type == IO_DirEntry::kFileBlockDevice || type == IO_DirEntry::kFileCharDevice) {
        file = new Ext2_Device(this, mode, *inode);
    } else if (type == IO_DirEntry::kFileFifo || type == IO_DirEntry::kFileSocket) {
        file = new Ext2_IPC(this, mode, *inode);
    } else if (type == IO_DirEntry::kFileRegular || type == IO_DirEntry::kFileSymLink) {
        Ext2BlockNumbers* metadata = nullptr;
        Ext2NodeBuffers* nodes = nullptr;
        // A read-only open never changes the map, so it skips the lists of map blocks; node
        // buffers are kept only for extent inodes.
        if (mode != kOpenRead) {
            metadata = new Ext2BlockNumbers;
            if (inode->getFlags() & kExt2InodeExtents)
                nodes = new Ext2NodeBuffers;
        }
        BlockList* blocks = loadBlockList(*inode, metadata, nodes);
        // No file object took the lists, so they are deleted here.
        if (blocks == nullptr) {
            delete metadata;
            delete nodes;
        } else {
            uint64_t fileSize = inode->getSize(superBlock);
            if (type == IO_DirEntry::kFileSymLink)
                file = new Ext2_SymLink(this, mode, fileSize, blocks, *inode, metadata, nodes, &failed);
            else
                file = new Ext2_File(this, mode, fileSize, blocks, *inode, metadata, nodes, &failed);
        }
    } else {
        setError(EINVAL);
    }
    delete inode;
    // The constructor reports failure through failed; closing the half-made object deletes it with
    // its lists, and errorCode is saved first because the close can overwrite it.
    if (file != nullptr && failed) {
        int code = errorCode;
        IO_File* holder = file;
        IO_Driver::closeFile(&holder);
        errorCode = code;
        return nullptr;
    }
    if (file != nullptr)
        addOpenFile(key, file);
    return file;
}

BlockList* Ext2_Driver::loadBadBlocks(Ext2Inode** inode, Ext2BlockNumbers* metadata,
                                      Ext2NodeBuffers* nodes)
{
    *inode = readInode(1);
    if (*inode == nullptr)
        return nullptr;
    clearError();
    uint64_t sectors = (*inode)->getSectorCount(superBlock);
    // No sectors means no bad blocks: null with no error set, which resetBadClusters tells apart
    // from a failure by the inode and errorCode.
    if (sectors == 0)
        return nullptr;
    uint64_t blockSize = superBlock.getBlockSize();
    uint64_t blockCount = ((*inode)->getSize(superBlock) + blockSize - 1) / blockSize;
    if (blockCount > 0xFFFFFFFFu) {
        setError(kExt2InvalidSize);
        return nullptr;
    }
    // Inode 1 counts its data blocks only, not its indirect blocks.
    if (!((*inode)->getFlags() & kExt2InodeExtents))
        (*inode)->setSectorCount(superBlock, sectors + countIndirectBlocks(blockCount) * (blockSize / 512));
    return loadBlockList(**inode, metadata, nodes);
}

// Every listed block becomes free again, then the map's own blocks; inode
// 1 is left empty.
bool Ext2_Driver::resetBadClusters()
{
    Ext2BlockNumbers metadata;
    Ext2NodeBuffers nodes;
    Ext2Inode* inode = nullptr;
    BlockList* blocks = loadBadBlocks(&inode, &metadata, &nodes);
    if (blocks == nullptr) {
        // Nothing to reset counts as success only if inode 1 was read and no error was set.
        bool ok = inode != nullptr && errorCode == 0;
        delete inode;
        return ok;
    }
    // The depth and startModification bracket every change below; the depth is lowered again on
    // each path out.
    operationDepth++;
    startModification();
    // Shrinking to zero frees the listed data blocks; the map's own blocks are freed next, and
    // zero entries are skipped.
    bool ok = blocks->shrink(blocks->totalBlocks);
    for (size_t i = 0; i < metadata.getSize() && ok; i++)
        if (metadata[i] != 0 && !freeClusters(metadata[i], 1))
            ok = false;
    if (ok) {
        // An extent inode gets a fresh empty root so it still reads as an extent tree; a block map
        // just has its pointers cleared.
        if (inode->getFlags() & kExt2InodeExtents)
            ext2InitExtentRoot(inode->getBlock());
        else
            memset(inode->getBlock(), 0, kExt2InodeBlockSize);
        inode->setSize(superBlock, 0);
        inode->setSectorCount(superBlock, 0);
        ok = writeInode(*inode);
    }
    // Some blocks may already be freed, so the volume is marked modified.
    if (!ok)
        markModified();
    delete blocks;
    delete inode;
    operationDepth--;
    return ok;
}

// Data, indirect blocks and extent nodes alike.
bool Ext2_Driver::freeFileBlocks(Ext2Inode* inode)
{
    Ext2BlockNumbers metadata;
    Ext2NodeBuffers nodes;
    BlockList* blocks = loadBlockList(*inode, &metadata, &nodes);
    if (blocks == nullptr)
        return false;
    // The shrink works on a copy of the root, so the inode's block area and the inode itself are
    // left unchanged; only the blocks are freed.
    unsigned char root[kExt2InodeBlockSize];
    memcpy(root, inode->getBlock(), kExt2InodeBlockSize);
    bool ok = shrinkFile(blocks->totalBlocks, inode->getFlags(), root, blocks, &metadata, &nodes);
    delete blocks;
    return ok;
}
