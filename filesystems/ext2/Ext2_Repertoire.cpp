// Ext2_Repertoire.cpp -- loading, lookup and listing of ext2 directories.
#include "filesystems/ext2/Ext2_Repertoire.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2Crc.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2NameIndex.h"
#include "filesystems/ext2/Ext2_RepertoireIndexed.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/streams/LittleEndian.h"

// An inode with the inline flag and a nonzero inline entry offset is loaded from its inline data;
// any other is loaded block by block through the block list. Either way the list must then start
// with "." and "..", otherwise the error is EINVAL and *failed is set.
Ext2_Repertoire::Ext2_Repertoire(Ext2_Driver* owner, const Ext2Inode& inode, BlockList* blockList,
                                 Ext2BlockNumbers* mapBlocks, Ext2NodeBuffers* mapNodes,
                                 bool* failed)
    : Repertoire_Driver(owner, inode.number), driver(owner), blocks(blockList),
      metadata(mapBlocks), nodes(mapNodes), index(nullptr), names(nullptr), links(inode.getLinks()),
      flags(inode.getFlags()), inlineCapacity(0),
      checksumSeed(inode.checksumSeed(owner->superBlock)), mapChanged(false), inodeChanged(false)
{
    // For an inline directory the i_block copy stays all zero.
    memset(iBlock, 0, sizeof iBlock);
    bool ok;
    if ((flags & kExt2InodeInlineData) && inode.inlineEntryOffset != 0) {
        index = new Ext2_RepertoireIndexed(this, true);
        ok = loadInline(inode);
    } else {
        memcpy(iBlock, inode.getBlock(), sizeof iBlock);
        index = new Ext2_RepertoireIndexed(this, false);
        ok = loadBlocks();
    }
    if (ok && (entries.getSize() < 2 || strcmp(entries[0]->name, ".") != 0 ||
               strcmp(entries[1]->name, "..") != 0)) {
        driver->errorCode = EINVAL;
        ok = false;
    }
    *failed = !ok;
}

Ext2_Repertoire::~Ext2_Repertoire()
{
    delete names;
    delete index;
    delete blocks;
    delete metadata;
    delete nodes;
}

bool Ext2_Repertoire::hasChecksums() const
{
    return driver->superBlock.hasRoCompat(kExt2RoCompatMetadataCsum);
}

bool Ext2_Repertoire::loadInline(const Ext2Inode& inode)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    // A nonzero inlineCapacity is what isInline tests, so it is set before any parsing.
    inlineCapacity = inode.inlineCapacity;
    uint64_t size = inode.getSize(sb);
    // The inline size must cover at least the 60-byte i_block and no more than the inline data the
    // inode reports.
    if (size < kExt2InodeBlockSize || size > inode.inlineSize) {
        driver->errorCode = kExt2InvalidSize;
        return false;
    }
    unsigned char* data = static_cast<unsigned char*>(allocMemory((size_t)size));
    bool ok = inode.readInlineData(data, (uint32_t)size);
    if (!ok) {
        driver->errorCode = kExt2InvalidSize;
    } else {
        // The inline area begins with the 4-byte parent inode number in place of dot records. The
        // "." and ".." entries are built here at positions 0 and 12 of block 0. Parent 2 is
        // accepted even though it is below the first ordinary inode.
        uint32_t parent = readLe32(data);
        if (parent != 2 && parent < driver->getFirstInode()) {
            driver->errorCode = EINVAL;
            ok = false;
        } else {
            entries.add(new Ext2_DirEntry(inode.number, driver, ".", 2, 0, 0, false));
            entries.add(new Ext2_DirEntry(parent, driver, "..", 2, 0, 12, false));
            bool tail = false;
            // The rest of i_block (56 bytes after the parent field) is parsed as block 1, and
            // bytes past the i_block as block 2. Both therefore sort after the dot entries in
            // block order.
            ok = parseBlock(this, data + 4, kExt2InodeBlockSize - 4, 1, driver, &tail);
            if (ok && size > kExt2InodeBlockSize)
                ok = parseBlock(this, data + kExt2InodeBlockSize,
                                (uint32_t)size - kExt2InodeBlockSize, 2, driver, &tail);
        }
    }
    free(data);
    return ok;
}

bool Ext2_Repertoire::loadBlocks()
{
    uint32_t blockSize = driver->getClusterSize();
    uint64_t count = blocks->totalBlocks;
    // Block indexes are stored as 32-bit values, so a directory with more blocks than that is
    // refused.
    if (count > 0xFFFFFFFFu) {
        driver->errorCode = EFBIG;
        return false;
    }
    if (!blocks->setPosition(0)) {
        driver->errorCode = EINVAL;
        return false;
    }
    driver->clearError();
    // The driver's shared cluster buffer is reused for every block. parseBlock copies names out,
    // so entries never point into it.
    unsigned char* data = static_cast<unsigned char*>(driver->clusterBuffer.data());
    uint64_t logical = 0;
    for (;; ++logical) {
        uint64_t physical = 0;
        bool hole = false;
        bool initialised = true;
        // Each step asks for one block; a return of zero means the list is exhausted.
        if (blocks->nextPieceUpTo(1, physical, hole, initialised) == 0)
            break;
        // A directory with a hole or an uninitialised block cannot be loaded.
        if (hole || !initialised) {
            driver->errorCode = hole ? kDriverSparseDirectory : kDriverUninitialisedDirectory;
            return false;
        }
        // Blocks the index reports as index blocks are not parsed for entries; they are recorded
        // in untailed. Block 0 is always parsed.
        if (logical != 0 && index->isIndexBlock(logical)) {
            untailed.add((uint32_t)logical);
            continue;
        }
        if (!driver->readClusters(physical, 1, data))
            return false;
        bool tail = false;
        if (!parseBlock(this, data, blockSize, (uint32_t)logical, driver, &tail))
            return false;
        // Without metadata checksums there is no tail to check.
        if (!hasChecksums())
            continue;
        // A block counts as tailed only if its last record was a 12-byte free record ending the
        // block and the tail bytes match: inode 0, length 12, name length 0 and the tail type.
        // Untailed blocks are listed. A tailed block whose stored crc32c over the bytes before the
        // tail differs from the computed one fails the load.
        const unsigned char* t = data + blockSize - kExt2DirTailSize;
        bool tailFields = tail && readLe32(t) == 0 && readLe16(t + 4) == kExt2DirTailSize &&
                          t[6] == 0 && t[7] == kExt2DirTailType;
        if (!tailFields)
            untailed.add((uint32_t)logical);
        else if (readLe32(t + 8) != crc32cUpdate(checksumSeed, data, blockSize - kExt2DirTailSize)) {
            driver->errorCode = kExt2DirectoryBlockChecksum;
            return false;
        }
    }
    // The load fails if no block was read at all, or if the list ended before its total block
    // count.
    if (logical == 0 || logical < count) {
        driver->errorCode = kDriverReadIncomplete;
        return false;
    }
    return true;
}

bool Ext2_Repertoire::parseBlock(Ext2_Repertoire* directory, const unsigned char* data,
                                 uint32_t length, uint32_t blockIndex, Ext2_Driver* driver,
                                 bool* tail)
{
    uint32_t blockSize = driver->getClusterSize();
    uint32_t p = 0;
    char name[256];
    // The escape buffer is sized for the longest possible name of 255 bytes.
    char* escaped = static_cast<char*>(allocMemory(escapedNameSize(255)));
    bool ok = true;
    while (p + kExt2DirHeader <= length) {
        const unsigned char* record = data + p;
        // Each record's length is decoded against the block size. A record is rejected if its
        // length is shorter than a header or runs past the area, or if it names no bytes for a
        // live inode.
        uint32_t r = decodeRecLen(readLe16(record + 4), blockSize);
        uint32_t inode = readLe32(record);
        uint32_t nameLength = record[6];
        // A crafted name length must not reach past its record.
        if (r < kExt2DirHeader || r > length - p || kExt2DirHeader + nameLength > r ||
            (inode != 0 && nameLength == 0)) {
            ok = false;
            break;
        }
        // A record with inode 0 is free space. The tail flag becomes true only when that record is
        // exactly 12 bytes and ends the area; a later live record resets it.
        if (inode == 0) {
            *tail = r == kExt2DirTailSize && p + r == length;
        } else {
            memcpy(name, record + kExt2DirHeader, nameLength);
            name[nameLength] = 0;
            // Entries hold escaped names, so lookups compare escaped, normalized forms.
            escapeName(name, false, false, escaped, escapedNameSize(255));
            directory->entries.add(
                new Ext2_DirEntry(inode, driver, escaped, record[7], blockIndex, p, false));
            *tail = false;
        }
        p += r;
    }
    free(escaped);
    // A bad record, or bytes left over after the last record, is reported as an entry lying across
    // two blocks.
    if (!ok || p != length) {
        driver->errorCode = kExt2EntryOnTwoBlocks;
        return false;
    }
    return true;
}

size_t Ext2_Repertoire::findEntryIndex(const char* name)
{
    // The wanted name is normalized first, so spellings that normalize alike match the same entry.
    size_t size = normalizedNameSize(name);
    char* wanted = static_cast<char*>(allocMemory(size));
    normalizeEscapedName(name, wanted, size);
    // The name index is built only at the first lookup, from all entries loaded so far.
    if (names == nullptr) {
        names = new Ext2NameIndex;
        for (size_t k = 0; k < entries.getSize(); ++k)
            names->add(entries[k]);
    }
    size_t count = 0;
    const Ext2_DirEntry* found = names->find(wanted, &count);
    size_t k = entries.getSize();
    // With a single match, indexOfEntry turns the entry pointer into its list position.
    if (count == 1) {
        k = indexOfEntry(found);
    } else if (count > 1) {
        // A damaged directory may hold a name twice: the first in list
        // order wins.
        k = 0;
        while (k < entries.getSize() && strcmp(entries[k]->name, wanted) != 0)
            ++k;
    }
    free(wanted);
    return k;
}

size_t Ext2_Repertoire::indexOfEntry(const Ext2_DirEntry* entry) const
{
    size_t count = 0;
    // The search first looks only within the entry's own block. The fallback linear scan covers
    // inline directories, where findBlockEntries returns an empty range. If the entry is absent,
    // the result is the entry count.
    size_t k = findBlockEntries(entry->block, &count);
    for (size_t end = k + count; k < end; ++k)
        if (entries[k] == entry)
            return k;
    // Inline areas have no block order to search by.
    for (k = 0; k < entries.getSize(); ++k)
        if (entries[k] == entry)
            return k;
    return k;
}

size_t Ext2_Repertoire::findBlockEntries(uint32_t block, size_t* count) const
{
    *count = 0;
    // The binary search relies on entries being sorted by block. Example: blocks [0,0,1,3]: block
    // 1 gives index 2 and count 1; block 2 gives index 3 and count 0, where its entries would go.
    if (isInline() || entries.getSize() == 0)
        return 0;
    size_t low = 0;
    size_t high = entries.getSize();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (entries[middle]->block < block)
            low = middle + 1;
        else
            high = middle;
    }
    size_t k = low;
    while (k < entries.getSize() && entries[k]->block == block)
        ++k;
    *count = k - low;
    return low;
}

IO_DirEntry* Ext2_Repertoire::findEntry(const char* name)
{
    size_t k = findEntryIndex(name);
    if (k >= entries.getSize()) {
        driver->errorCode = ENOENT;
        return nullptr;
    }
    return entries[k]->toDirEntry();
}

uint64_t Ext2_Repertoire::getEntryCount()
{
    return entries.getSize();
}

IO_DirEntry* Ext2_Repertoire::getEntry(uint64_t& cursor)
{
    // The cursor is a plain list index; this method does not advance it.
    if (cursor >= entries.getSize())
        return nullptr;
    return entries[(size_t)cursor]->toDirEntry();
}

bool Ext2_Repertoire::isEmpty()
{
    // A directory is empty when only "." and ".." remain.
    return entries.getSize() == 2;
}

bool Ext2_Repertoire::setEntryRights(const char* name, const IO_FileRights* rights)
{
    size_t k = findEntryIndex(name);
    if (k >= entries.getSize()) {
        driver->errorCode = ENOENT;
        return false;
    }
    // The rights change goes straight to the child's inode, read and written at once, not through
    // the directory's write-back.
    Ext2Inode* inode = driver->readInode(entries[k]->inode);
    if (inode == nullptr)
        return false;
    inode->setRights(driver->superBlock, *rights);
    bool ok = driver->writeInode(*inode);
    delete inode;
    return ok;
}

void Ext2_Repertoire::addBlockTail(const Ext2SuperBlock& sb, uint32_t seed, uint32_t lastRecord,
                                   unsigned char* block)
{
    // Tails exist only on volumes with metadata checksums.
    if (!sb.hasRoCompat(kExt2RoCompatMetadataCsum))
        return;
    uint32_t blockSize = sb.getBlockSize();
    unsigned char* record = block + lastRecord;
    // The last record keeps the room it needs: a header alone if it is free, otherwise the record
    // length for its name. If that plus the 12-byte tail does not fit, the block is left
    // unchanged.
    uint32_t minimal = readLe32(record) == 0 ? (uint32_t)kExt2DirHeader : ext2DirRecordLength(record[6]);
    if (blockSize - lastRecord < minimal + kExt2DirTailSize)
        return;
    // The last record is shortened to end where the tail begins. Example: 4096-byte block, last
    // record at 12: its length becomes 4072 and the tail starts at 4084.
    writeLe16(record + 4, encodeRecLen(blockSize - lastRecord - kExt2DirTailSize, blockSize));
    unsigned char* tail = block + blockSize - kExt2DirTailSize;
    memset(tail, 0, kExt2DirTailSize);
    writeLe16(tail + 4, kExt2DirTailSize);
    tail[7] = kExt2DirTailType;
    // The checksum covers every byte before the tail, seeded with the caller's seed.
    writeLe32(tail + 8, crc32cUpdate(seed, block, blockSize - kExt2DirTailSize));
}
