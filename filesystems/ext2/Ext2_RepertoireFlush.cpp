// Ext2_RepertoireFlush.cpp -- writing an ext2 directory's changes back:
// only the touched blocks (or the inline data), then the inode.
#include "filesystems/ext2/Ext2_Repertoire.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2_RepertoireIndexed.h"
#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"

namespace {

enum { kInlineAreaStart = 4 };

// The header holds the inode number, the encoded record length, the name length and, only with the
// file type feature, the type byte. The name bytes follow. Padding is not cleared here, so callers
// zero the span first. The buffer returned by diskName is freed.
void writeRecord(unsigned char* record, const Ext2_DirEntry* entry, uint32_t length,
                 uint32_t blockSize, bool fileType)
{
    uint32_t nameLength = 0;
    char* name = entry->diskName(&nameLength);
    writeLe32(record, (uint32_t)entry->inode);
    writeLe16(record + 4, encodeRecLen(length, blockSize));
    record[6] = (uint8_t)nameLength;
    record[7] = fileType ? (uint8_t)entry->fileType : 0;
    memcpy(record + kExt2DirHeader, name, nameLength);
    free(name);
}

} // namespace

// Each step runs even after an earlier one fails, and the results are combined into ok. The
// pending state is cleared on failure as well, and a failure also marks the driver modified.
bool Ext2_Repertoire::writeBack()
{
    if (!pendingWrite)
        return true;
    bool ok = index->writeBack();
    const Ext2SuperBlock& sb = driver->superBlock;
    Ext2Inode* inode = nullptr;
    if (isInline()) {
        inode = driver->readInode(identifier);
        ok = inode != nullptr && flushInline(*inode) && ok;
    } else {
        ok = flushBlocks() && ok;
    }
    // An inline directory always rewrites its inode, because its records live inside the inode.
    if (mapChanged || inodeChanged || isInline()) {
        if (inode == nullptr)
            inode = driver->readInode(identifier);
        if (inode == nullptr) {
            ok = false;
        } else {
            inode->setLinks(links);
            // Only the index, inline-data and extents flags are taken from the directory; every
            // other flag is kept as read from disk.
            uint32_t kept = kExt2InodeIndex | kExt2InodeInlineData | kExt2InodeExtents;
            inode->setFlags((inode->getFlags() & ~kept) | (flags & kept));
            inode->touchModified();
            if (!isInline() && mapChanged) {
                inode->removeInlineData(false);
                memcpy(inode->getBlock(), iBlock, sizeof iBlock);
                // For example, 3 blocks of 4096 bytes give a size of 12288.
                uint64_t size = blocks->totalBlocks * sb.getBlockSize();
                inode->setSize(sb, size);
                ok = driver->storeFileMap(*inode, size, blocks, metadata, nodes) && ok;
            }
            ok = driver->writeInode(*inode) && ok;
        }
    }
    delete inode;
    pendingWrite = false;
    mapChanged = false;
    inodeChanged = false;
    // This must follow flushBlocks, because it reads the rebuild and touched lists and then
    // empties them.
    clearModifiedFlags();
    if (!ok)
        driver->markModified();
    return ok;
}

// The whole inline area is rebuilt from entry 2 on, since "." and ".." are not stored as records.
// Records fill the area below kExt2InodeBlockSize first and then the extended area.
bool Ext2_Repertoire::flushInline(Ext2Inode& inode)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    bool fileType = sb.hasIncompat(kExt2IncompatFiletype);
    unsigned char* data = static_cast<unsigned char*>(allocMemory(inlineCapacity));
    memset(data, 0, inlineCapacity);
    writeLe32(data, (uint32_t)entries[1]->inode);
    uint32_t position = kInlineAreaStart;
    uint32_t lastBelow = 0;   // record that must reach byte 60, 0: none
    bool ok = true;
    for (size_t k = 2; k < entries.getSize() && ok; ++k) {
        uint32_t length = entries[k]->recordLength();
        // A record that would straddle the boundary starts the extended area instead. For example,
        // at position 52 a 16-byte record would end at 68, past 60, so it moves to 60.
        if (position < kExt2InodeBlockSize && position + length > kExt2InodeBlockSize)
            position = kExt2InodeBlockSize;
        if (position + length > inlineCapacity) {
            ok = false;
            break;
        }
        writeRecord(data + position, entries[k], length, 0x10000, fileType);
        // Block 1 is the area below the boundary and block 2 the area above it; each position is
        // counted from its own area's start. For example, byte 60 becomes block 2, position 0.
        entries[k]->block = position < kExt2InodeBlockSize ? 1 : 2;
        entries[k]->position = position < kExt2InodeBlockSize ? position - kInlineAreaStart
                                                               : position - kExt2InodeBlockSize;
        if (position < kExt2InodeBlockSize)
            lastBelow = position;
        position += length;
    }
    // With no record below the boundary, an empty record (inode 0 from the memset) spans bytes 4
    // to 60.
    if (lastBelow == 0)
        writeLe16(data + kInlineAreaStart, kExt2InodeBlockSize - kInlineAreaStart);
    else
        writeLe16(data + lastBelow + 4, (uint16_t)(kExt2InodeBlockSize - lastBelow));
    // At least the whole area below the boundary is written; for example, position 80 gives length
    // 80.
    uint32_t length = position < kExt2InodeBlockSize ? (uint32_t)kExt2InodeBlockSize : position;
    // On overflow nothing is written and the inode size stays as it was.
    if (ok) {
        ok = inode.writeInlineData(data, length);
        if (ok)
            inode.setSize(sb, length);
    }
    free(data);
    return ok;
}

// The rebuilt blocks and those of the modified entries, each once, in
// ascending order.
bool Ext2_Repertoire::flushBlocks()
{
    uint32_t blockSize = driver->getClusterSize();
    unsigned char* data = static_cast<unsigned char*>(allocMemory(blockSize));
    bool ok = true;
    size_t r = 0;
    size_t t = 0;
    while (r < rebuild.getSize() || t < touched.getSize()) {
        uint32_t block;
        // The smaller head of the two lists is taken next, and the loops below skip that value in
        // both lists.
        if (t == touched.getSize() || (r < rebuild.getSize() && rebuild[r] <= touched[t]))
            block = rebuild[r];
        else
            block = touched[t];
        while (r < rebuild.getSize() && rebuild[r] == block)
            ++r;
        while (t < touched.getSize() && touched[t] == block)
            ++t;
        // Index blocks are skipped here because index->writeBack writes them.
        if (index->isIndexBlock(block))
            continue;
        // A failed block does not stop the remaining blocks.
        if (!rewriteBlock(block, data))
            ok = false;
    }
    free(data);
    return ok;
}

// Only the entries of the blocks just written can carry the flag.
void Ext2_Repertoire::clearModifiedFlags()
{
    if (isInline()) {
        for (size_t k = 0; k < entries.getSize(); ++k)
            entries[k]->modified = 0;
    }
    const T_BlockIndexes* lists[] = {&rebuild, &touched};
    for (const T_BlockIndexes* list : lists)
        for (size_t b = 0; b < list->getSize() && !isInline(); ++b) {
            size_t count = 0;
            size_t first = findBlockEntries((*list)[b], &count);
            for (size_t k = first; k < first + count; ++k)
                entries[k]->modified = 0;
        }
    rebuild.removeAll();
    touched.removeAll();
}

bool Ext2_Repertoire::rewriteBlock(uint32_t block, unsigned char* data)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    uint32_t blockSize = sb.getBlockSize();
    bool fileType = sb.hasIncompat(kExt2IncompatFiletype);
    uint64_t physical = 0;
    bool hole = false;
    bool initialised = true;
    // A hole or an uninitialised block cannot be patched in place, so the write is refused.
    if (blocks->pieceAt(block, 1, physical, hole, initialised) == 0 || hole || !initialised) {
        driver->errorCode = !initialised ? kDriverUninitialisedDirectory : kDriverSparseDirectory;
        return false;
    }
    if (!driver->readClusters(physical, 1, data))
        return false;
    size_t count = 0;
    size_t first = findBlockEntries(block, &count);
    // A block without entries is treated as having its first record at the block's end.
    uint32_t firstPosition = count != 0 ? entries[first]->position : blockSize;
    // In a rebuilt block, the bytes before the first entry become one empty record. For example, a
    // first entry at 24 gives bytes 0–23 zeroed and a record length of 24.
    if (rebuild.find(block) < rebuild.getSize() && firstPosition != 0) {
        memset(data, 0, firstPosition);
        writeLe16(data + 4, encodeRecLen(firstPosition, blockSize));
    }
    uint32_t last = 0;
    for (size_t k = first; k < first + count; ++k) {
        Ext2_DirEntry* entry = entries[k];
        // Each record's span runs to the next entry's position, or to the block's end for the last
        // one.
        uint32_t next = k + 1 < first + count ? entries[k + 1]->position : blockSize;
        bool nextModified = k + 1 < first + count && entries[k + 1]->modified;
        uint32_t span = next - entry->position;
        if (entry->modified) {
            memset(data + entry->position, 0, span);
            writeRecord(data + entry->position, entry, span, blockSize, fileType);
        } else if (nextModified || k + 1 == first + count) {
            writeLe16(data + entry->position + 4, encodeRecLen(span, blockSize));
        }
        // This is 0 when the block has no entries.
        last = entry->position;
    }
    addBlockTail(sb, checksumSeed, last, data);
    return driver->writeClusters(physical, 1, data);
}
