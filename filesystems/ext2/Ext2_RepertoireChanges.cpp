// Ext2_RepertoireChanges.cpp -- creating and removing entries of an ext2
// directory in memory; Ext2_RepertoireFlush.cpp writes them.
#include "filesystems/ext2/Ext2_Repertoire.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2Extent.h"
#include "filesystems/ext2/Ext2FileMode.h"
#include "filesystems/ext2/Ext2NameIndex.h"
#include "filesystems/ext2/Ext2_Device.h"
#include "filesystems/ext2/Ext2_File.h"
#include "filesystems/ext2/Ext2_IPC.h"
#include "filesystems/ext2/Ext2_RepertoireIndexed.h"
#include "filesystems/ext2/Ext2_SymLink.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// The two kSb values are superblock byte offsets read with get16. The creator values are compared
// with the superblock's creator OS. kInlineAreaStart is where inline records begin, after the
// 4-byte parent field.
enum {
    kSbMinExtraIsize = 348,
    kSbWantExtraIsize = 350,
    kCreatorLinux = 0,
    kCreatorHurd = 1,
    kInlineAreaStart = 4,
    kInlineArea1 = 56
};

bool extentsVolume(const Ext2SuperBlock& sb)
{
    return sb.hasIncompat(kExt2IncompatExtents);
}

uint16_t extraInodeSize(const Ext2SuperBlock& sb, bool ext4)
{
    uint32_t inodeSize = sb.getInodeSize();
    // The default is 28 for ext4 inodes over 155 bytes, 4 for inodes of at least 132 bytes, and 0
    // otherwise. The superblock's wanted value, then its minimal value, replaces it when larger
    // and when it fits in the room past byte 128. Example: 256-byte ext4 inode, wanted 32: 32 fits
    // in the 128-byte room, so extra is 32.
    uint32_t extra = ext4 && inodeSize > 155 ? 28 : inodeSize >= 132 ? 4 : 0;
    uint32_t room = inodeSize >= 128 ? inodeSize - 128 : 0;
    uint32_t wanted = sb.get16(kSbWantExtraIsize);
    if (wanted > extra && wanted <= room)
        extra = wanted;
    uint32_t minimal = sb.get16(kSbMinExtraIsize);
    if (minimal > extra && minimal <= room)
        extra = minimal;
    return (uint16_t)extra;
}

} // namespace

// Into an ascending list without repeats.
static void addBlockIndex(Ext2_Repertoire::T_BlockIndexes& list, uint32_t block)
{
    // A lower-bound search finds the place; the value is inserted only if it is not already there.
    // Example: [1,4,7] stays as it is when 4 is added, and becomes [1,4,5,7] when 5 is added.
    size_t low = 0;
    size_t high = list.getSize();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (list[middle] < block)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == list.getSize() || list[low] != block)
        list.insert(block, low);
}

void Ext2_Repertoire::markBlockForRebuild(uint32_t block)
{
    addBlockIndex(rebuild, block);
}

void Ext2_Repertoire::markEntryModified(Ext2_DirEntry* entry)
{
    // The modified flag makes the next write-back rewrite this entry's record.
    entry->modified = 1;
    // An inline directory is written whole; one moving to a block rebuilds
    // block 0.
    if (!isInline())
        addBlockIndex(touched, entry->block);
}

void Ext2_Repertoire::rewriteUntailedBlocks()
{
    for (size_t k = 0; k < untailed.getSize(); ++k) {
        // Block 0 is not listed for a rebuild. Marking its ".." entry modified puts block 0 in
        // touched instead, so its dot records are rewritten in place.
        if (untailed[k] == 0)
            markEntryModified(entries[1]);
        else
            markBlockForRebuild(untailed[k]);
    }
    // The list is emptied, so the conversion happens only once.
    untailed.removeAll();
}

// The layout the inline write-back gives, with one more record of length.
static uint32_t inlineEnd(const DeleteArray<Ext2_DirEntry>& entries, uint32_t extra)
{
    // The simulation starts after the parent field and takes entries from index 2 on, then one
    // extra record. A record that would cross the 60-byte i_block end is moved past it, and zero
    // lengths are skipped. The result is never below 60. Example: records 24 and 20 plus extra 16:
    // 28, 48, then 64 crosses 60, so it starts at 60 and ends at 76.
    uint32_t position = kInlineAreaStart;
    for (size_t k = 2; k <= entries.getSize(); ++k) {
        uint32_t length = k < entries.getSize() ? entries[k]->recordLength() : extra;
        if (length == 0)
            continue;
        if (position < kExt2InodeBlockSize && position + length > kExt2InodeBlockSize)
            position = kExt2InodeBlockSize;
        position += length;
    }
    return position < kExt2InodeBlockSize ? (uint32_t)kExt2InodeBlockSize : position;
}

bool Ext2_Repertoire::moveInlineToBlock(const Ext2Inode& inode)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    // The inline flag is dropped and a new block list of the volume's kind is set up: extents with
    // a fresh extent root, or a block map.
    flags &= ~(uint32_t)kExt2InodeInlineData;
    memset(iBlock, 0, sizeof iBlock);
    delete blocks;
    delete nodes;
    nodes = nullptr;
    if (extentsVolume(sb)) {
        flags |= kExt2InodeExtents;
        blocks = new BlockList(driver, kExt2ExtentLimit);
        nodes = new Ext2NodeBuffers;
        ext2InitExtentRoot(iBlock);
    } else {
        blocks = new BlockList(driver, kExt2BlockMapLimit);
    }
    if (metadata == nullptr)
        metadata = new Ext2BlockNumbers;
    // The goal is the first block of the inode's group, so the new block lands near the inode.
    uint64_t goal = sb.getGroupFirstBlock(driver->getInodeGroup(inode.number));
    // If the block cannot be allocated, the inline flags are restored and the block list is
    // dropped, so the directory stays inline.
    if (driver->growFile(goal, 1, flags, iBlock, blocks, metadata, nodes) != 1) {
        flags &= ~(uint32_t)kExt2InodeExtents;
        flags |= kExt2InodeInlineData;
        memset(iBlock, 0, sizeof iBlock);
        delete blocks;
        blocks = nullptr;
        return false;
    }
    // Every entry, dots included, is laid out back to back in block 0 and marked modified.
    uint32_t position = 0;
    for (size_t k = 0; k < entries.getSize(); ++k) {
        entries[k]->block = 0;
        entries[k]->position = position;
        markEntryModified(entries[k]);
        position += entries[k]->recordLength();
    }
    // The index flag is dropped unless the index state is kNoIndexPossible.
    if (index->state != Ext2_RepertoireIndexed::kNoIndexPossible)
        flags &= ~(uint32_t)kExt2InodeIndex;
    inlineCapacity = 0;
    // Block 0 is rebuilt whole, and both the inode and the file map are written at the next
    // write-back.
    markBlockForRebuild(0);
    inodeChanged = true;
    mapChanged = true;
    pendingWrite = true;
    return true;
}

bool Ext2_Repertoire::findFreeSlot(const char* diskName, size_t* at, uint32_t* block,
                                   uint32_t* position)
{
    // While the index is in use, the index chooses the slot.
    if (index->state == Ext2_RepertoireIndexed::kIndexInUse)
        return index->insert(diskName, at, block, position);
    // Blocks of an index found unsound become plain leaves at this change.
    rewriteUntailedBlocks();
    uint32_t length = ext2DirRecordLength((uint32_t)strlen(diskName));
    size_t n = entries.getSize();
    // In an inline directory a new record always goes at the end of the list, reported as block 2
    // at position 0. If it would overflow the inline capacity, the directory moves to a block and
    // the search runs again on the block layout.
    if (isInline()) {
        if (inlineEnd(entries, length) <= inlineCapacity) {
            *at = n;
            *block = 2;
            *position = 0;
            return true;
        }
        Ext2Inode* inode = driver->readInode(identifier);
        if (inode == nullptr)
            return false;
        bool moved = moveInlineToBlock(*inode);
        delete inode;
        if (!moved)
            return false;
        return findFreeSlot(diskName, at, block, position);
    }
    // c is the block being scanned and p is the end of its last record. Free room is tried in
    // order: a gap before an entry in the same block; the end of the previous block, keeping room
    // for a checksum tail; whole blocks without entries; and the start of the next block before
    // its first record.
    uint32_t blockSize = driver->getClusterSize();
    uint32_t tail = driver->superBlock.hasRoCompat(kExt2RoCompatMetadataCsum) ? kExt2DirTailSize : 0;
    uint32_t c = 0;
    uint32_t p = 0;
    for (size_t k = 0; k < n; ++k) {
        const Ext2_DirEntry* e = entries[k];
        *at = k;
        if (e->block == c) {
            // This is the gap between the previous record's end and this record. Example: a record
            // ending at 40 and the next at 80 leave 40 bytes, enough for a 24-byte record.
            if (e->position >= p && e->position - p >= length) {
                *block = c;
                *position = p;
                return true;
            }
        } else {
            // Example: 4096-byte blocks with checksums, last record ending at 4000, 24-byte record
            // needed: 96 >= 24 + 12, so the record goes at 4000.
            if (!index->isIndexBlock(c) && blockSize - p >= length + tail) {
                *block = c;
                *position = p;
                return true;
            }
            for (uint32_t b = c + 1; b < e->block; ++b) {
                if (!index->isIndexBlock(b)) {
                    *block = b;
                    *position = 0;
                    return true;
                }
            }
            if (e->position >= length) {
                *block = e->block;
                *position = 0;
                return true;
            }
            c = e->block;
        }
        p = e->position + e->recordLength();
    }
    *at = n;
    // After the last entry, the room at the end of its block is tried first, then any later block
    // with no entries.
    if (!index->isIndexBlock(c) && blockSize - p >= length + tail) {
        *block = c;
        *position = p;
        return true;
    }
    uint64_t count = blocks->totalBlocks;
    for (uint64_t b = c + 1; b < count; ++b) {
        if (!index->isIndexBlock(b)) {
            *block = (uint32_t)b;
            *position = 0;
            return true;
        }
    }
    // The directory may not grow beyond 0x7FFFFFFF bytes. Example: with 4096-byte blocks, 524287
    // blocks would make 2^31 bytes, so growing from 524286 blocks is refused.
    if ((count + 1) * blockSize > 0x7FFFFFFFu) {
        driver->errorCode = EFBIG;
        return false;
    }
    // Converting to an index is tried before growing. If the conversion added blocks but found no
    // slot, the search runs again, since block 0 has room once more.
    if (index->convertDirectory(diskName, at, block, position))
        return true;
    if (blocks->totalBlocks != count)
        // Converted, then the placement failed: block 0 has room again.
        return findFreeSlot(diskName, at, block, position);
    // Otherwise one block is added at the list's allocation goal. The new block is rebuilt at the
    // next write-back and the map is marked for writing.
    if (driver->growFile(blocks->getAllocationGoal(), 1, flags, iBlock, blocks, metadata, nodes) != 1)
        return false;
    markBlockForRebuild((uint32_t)count);
    pendingWrite = true;
    mapChanged = true;
    *block = (uint32_t)count;
    *position = 0;
    return true;
}

bool Ext2_Repertoire::initNewDirectoryBlock(Ext2Inode& inode, uint64_t* block)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    uint32_t blockSize = sb.getBlockSize();
    bool extents = (inode.getFlags() & kExt2InodeExtents) != 0;
    // The new directory's first block is allocated through temporary map objects that live only
    // for this call.
    BlockList list(driver, extents ? kExt2ExtentLimit : kExt2BlockMapLimit);
    Ext2BlockNumbers mapBlocks;
    Ext2NodeBuffers mapNodes;
    uint64_t goal = sb.getGroupFirstBlock(driver->getInodeGroup(inode.number));
    if (driver->growFile(goal, 1, inode.getFlags(), inode.getBlock(), &list, &mapBlocks,
                         extents ? &mapNodes : nullptr) != 1)
        return false;
    uint64_t physical = 0;
    bool hole = false;
    bool initialised = true;
    // This reads back the physical number of logical block 0, just allocated.
    list.pieceAt(0, 1, physical, hole, initialised);
    *block = physical;
    unsigned char* data = static_cast<unsigned char*>(allocMemory(blockSize));
    memset(data, 0, blockSize);
    ext2WriteDotRecords(data, (uint32_t)inode.number, (uint32_t)identifier, blockSize,
                        sb.hasIncompat(kExt2IncompatFiletype));
    // The tail is sized from ".." at offset 12, the last record after "." at 0.
    addBlockTail(sb, inode.checksumSeed(sb), 12, data);
    bool ok = driver->writeClusters(physical, 1, data);
    free(data);
    if (!ok) {
        // The write error is kept while the block is given back, then passed to pickErrorCode.
        int code = driver->errorCode;
        if (!list.shrink(1))
            driver->markModified();
        driver->errorCode = driver->pickErrorCode(code);
        return false;
    }
    // The new directory is one block long with two links, its "." and its parent's entry.
    inode.setSize(sb, blockSize);
    if (!driver->storeFileMap(inode, blockSize, &list, &mapBlocks, extents ? &mapNodes : nullptr))
        return false;
    inode.setLinks(2);
    return true;
}

bool Ext2_Repertoire::addNewEntry(const char* name, IO_DirEntry::T_FileType type,
                                  Ext2Inode** newInode)
{
    *newInode = nullptr;
    const Ext2SuperBlock& sb = driver->superBlock;
    size_t size = normalizedNameSize(name);
    char* canonical = static_cast<char*>(allocMemory(size));
    normalizeEscapedName(name, canonical, size);
    // The raw-bytes buffer is sized from the canonical name, since unescaping it needs no more
    // room than that.
    char* bytes = static_cast<char*>(allocMemory(strlen(canonical) + 1));
    bool ok = false;
    bool slash = false;
    // The checks run in order: a name that does not unescape, then a name with a slash or invalid
    // for ext2, then a name that already exists. Only the first failure is reported.
    if (!unescapeName(canonical, bytes, &slash)) {
        driver->errorCode = kIoUnicodeName;
    } else if (slash || !isValidExt2Name(bytes)) {
        driver->errorCode = kIoInvalidName;
    } else if (findEntryIndex(canonical) < entries.getSize()) {
        driver->errorCode = EEXIST;
    } else {
        driver->clearError();
        ok = true;
    }
    bool directoryKind = type == IO_DirEntry::kFileDirectory;
    // A new subdirectory raises this directory's link count. It is refused above 31999 links
    // without ext4 features, or above 64999 when no index is possible.
    if (ok && directoryKind &&
        ((!driver->usesExt4Features() && links > 31999) ||
         (index->state == Ext2_RepertoireIndexed::kNoIndexPossible && links > 64999))) {
        driver->errorCode = EMLINK;
        ok = false;
    }
    size_t at = 0;
    uint32_t block = 0;
    uint32_t position = 0;
    if (ok)
        ok = findFreeSlot(bytes, &at, &block, &position);
    uint64_t number = 0;
    if (ok) {
        // For a directory the group count is passed to allocateInode; for other kinds, the group
        // of this directory's inode.
        uint64_t group = directoryKind ? sb.getGroupCount() : driver->getInodeGroup(identifier);
        ok = driver->allocateInode(group, &number);
    }
    Ext2Inode* parent = ok ? driver->readInode(identifier) : nullptr;
    Ext2Inode* inode = nullptr;
    if (parent != nullptr) {
        // The new inode starts from an all-zero raw image of the volume's inode size.
        unsigned char* zero = static_cast<unsigned char*>(allocMemory(sb.getInodeSize()));
        memset(zero, 0, sb.getInodeSize());
        inode = new Ext2Inode(number, zero, sb.getInodeSize());
        free(zero);
        // Permission bits come from the parent's low 12 bits and type bits from the kind. Execute
        // bits are dropped for anything but directories and symbolic links.
        uint16_t mode = (parent->getMode() & 0xFFF) | ext2FileTypeToMode(type);
        if (!directoryKind && type != IO_DirEntry::kFileSymLink)
            mode &= ~0111;
        inode->setMode(mode);
        memcpy(inode->raw + kInodeUid, parent->raw + kInodeUid, 2);
        memcpy(inode->raw + kInodeGid, parent->raw + kInodeGid, 2);
        uint16_t extra = extraInodeSize(sb, driver->usesExt4Features());
        // An extra size of 3 or less is left at zero.
        if (extra > 3)
            writeLe16(inode->raw + kInodeExtraIsize, extra);
        inode->touchCreated();
        inode->setLinks(1);
        uint32_t parentFlags = parent->getFlags();
        // Each kind inherits only a fixed subset of the parent's flags.
        uint32_t newFlags = type == IO_DirEntry::kFileRegular ? parentFlags & 0x2000C4CFu
                            : directoryKind                   ? parentFlags & 0x2001C4CFu
                                                              : parentFlags & 0xC0u;
        if ((type == IO_DirEntry::kFileRegular || directoryKind) && extentsVolume(sb)) {
            newFlags |= kExt2InodeExtents;
            ext2InitExtentRoot(inode->getBlock());
        }
        inode->setFlags(newFlags);
        uint32_t creator = sb.getCreatorOs();
        // The high owner fields are copied only for Linux and Hurd creators; Hurd also gets the
        // two further parent fields.
        if (creator == kCreatorLinux || creator == kCreatorHurd)
            memcpy(inode->raw + kInodeUidHigh, parent->raw + kInodeUidHigh, 4);
        if (creator == kCreatorHurd) {
            memcpy(inode->raw + kInodeFileAclHigh, parent->raw + kInodeFileAclHigh, 2);
            memcpy(inode->raw + kInodeChecksumLo, parent->raw + kInodeChecksumLo, 4);
        }
        delete parent;
        uint64_t dataBlock = 0;
        bool written = true;
        // A directory gets its first block before the inode is written, so the written inode
        // already maps it.
        if (directoryKind)
            written = initNewDirectoryBlock(*inode, &dataBlock);
        if (written)
            written = driver->writeInode(*inode);
        if (written && directoryKind) {
            // A link count of 1 is left as it is. Past 65000, while an index is possible, it is
            // set to 1.
            if (links != 1) {
                ++links;
                if (links > 65000 && index->state != Ext2_RepertoireIndexed::kNoIndexPossible)
                    links = 1;
                inodeChanged = true;
            }
            written = driver->incrementUsedDirs(driver->getInodeGroup(number));
        }
        // On failure the data block and the inode are freed again, failed cleanups mark the driver
        // modified, and the saved code goes through pickErrorCode.
        if (!written) {
            int code = driver->errorCode;
            if (dataBlock != 0 && !driver->freeClusters(dataBlock, 1))
                driver->markModified();
            if (!driver->freeInode(number))
                driver->markModified();
            driver->errorCode = driver->pickErrorCode(code);
            delete inode;
            inode = nullptr;
        }
    } else if (ok) {
        // The parent could not be read after the inode was allocated, so the inode is freed and
        // the read error kept.
        int code = driver->errorCode;
        if (!driver->freeInode(number))
            driver->markModified();
        driver->errorCode = code;
    }
    if (inode != nullptr) {
        pendingWrite = true;
        Ext2_DirEntry* entry = new Ext2_DirEntry(number, driver, canonical, ext2FileTypeFromEntryType(type),
                                                 block, position, true);
        // The slot's list index keeps the list in block and position order, which findBlockEntries
        // relies on.
        entries.insert(entry, at);
        markEntryModified(entry);
        if (names != nullptr)
            names->add(entry);
        notifyEntryInserted(at);
        // A record at the start of a block takes that block off the rebuild list, so the block is
        // no longer rebuilt whole.
        if (position == 0) {
            size_t k = rebuild.find(block);
            if (k < rebuild.getSize())
                rebuild.remove(k);
        }
    }
    free(bytes);
    free(canonical);
    *newInode = inode;
    return inode != nullptr;
}

bool Ext2_Repertoire::createDirectory(const char* name, const IO_FileRights* /*rights*/,
                                      const char* /*shortName*/)
{
    Ext2Inode* inode = nullptr;
    bool ok = addNewEntry(name, IO_DirEntry::kFileDirectory, &inode);
    // Only success matters here; the new inode is not needed afterwards.
    delete inode;
    return ok;
}

Fichier_Driver* Ext2_Repertoire::createEntry(const char* name, IO_DirEntry::T_FileType type,
                                             uint64_t& key, const IO_FileRights* /*rights*/,
                                             const char* /*shortName*/)
{
    // Directories must go through createDirectory, which gives them their first block.
    if (type == IO_DirEntry::kFileDirectory) {
        driver->errorCode = EINVAL;
        return nullptr;
    }
    if (type < 0 || type > IO_DirEntry::kFileSocket) {
        driver->errorCode = kIoTypeNotSupported;
        return nullptr;
    }
    Ext2Inode* inode = nullptr;
    if (!addNewEntry(name, type, &inode))
        return nullptr;
    Fichier_Driver* file = nullptr;
    bool failed = false;
    if (type == IO_DirEntry::kFileRegular || type == IO_DirEntry::kFileSymLink) {
        bool extents = (inode->getFlags() & kExt2InodeExtents) != 0;
        // Regular files and symbolic links get a fresh map of the kind the new inode's flags ask
        // for.
        BlockList* list = new BlockList(driver, extents ? kExt2ExtentLimit : kExt2BlockMapLimit);
        Ext2BlockNumbers* mapBlocks = new Ext2BlockNumbers;
        Ext2NodeBuffers* mapNodes = extents ? new Ext2NodeBuffers : nullptr;
        if (type == IO_DirEntry::kFileRegular)
            file = new Ext2_File(driver, kOpenCreate, 0, list, *inode, mapBlocks, mapNodes, &failed);
        else
            file = new Ext2_SymLink(driver, kOpenCreate, 0, list, *inode, mapBlocks, mapNodes, &failed);
    } else if (type == IO_DirEntry::kFileBlockDevice || type == IO_DirEntry::kFileCharDevice) {
        file = new Ext2_Device(driver, kOpenCreate, *inode);
    } else {
        file = new Ext2_IPC(driver, kOpenCreate, *inode);
    }
    // The key is set even when the file object fails to open.
    key = inode->number;
    // A file object that failed to initialise is closed and its inode freed; if either step fails
    // the driver is marked modified.
    if (failed) {
        IO_File* holder = file;
        if (!driver->IO_Driver::closeFile(&holder) || !driver->freeInode(inode->number))
            driver->markModified();
        driver->errorCode = EINVAL;
        file = nullptr;
    }
    delete inode;
    return file;
}

bool Ext2_Repertoire::removeEntry(uint64_t key)
{
    // The search starts at index 2, past "." and "..", and stops at the first entry with the key's
    // inode number.
    size_t k = 2;
    while (k < entries.getSize() && entries[k]->inode != key)
        ++k;
    if (k >= entries.getSize()) {
        driver->errorCode = ENOENT;
        return false;
    }
    bool wasDirectory = false;
    if (!driver->unlinkInode(key, &wasDirectory))
        return false;
    // Removing a subdirectory lowers the link count, but never below 2.
    if (wasDirectory && links > 2) {
        --links;
        inodeChanged = true;
    }
    pendingWrite = true;
    // The previous record in the same block absorbs the freed space, so only that record is
    // rewritten. Otherwise the removed record was the first of its block, and the block is
    // rebuilt. Since k is at least 2, k - 1 is always a valid entry.
    if (entries[k - 1]->block == entries[k]->block)
        markEntryModified(entries[k - 1]);
    else
        markBlockForRebuild(entries[k]->block);
    // The name index is updated while the entry still exists, before the list deletes it.
    if (names != nullptr)
        names->remove(entries[k]);
    entries.remove(k);
    notifyEntryRemoved(k);
    return true;
}
