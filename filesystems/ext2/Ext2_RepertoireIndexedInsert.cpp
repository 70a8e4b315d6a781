// Ext2_RepertoireIndexedInsert.cpp -- placing a new entry of an indexed
// directory by hash: in a gap of its leaf, by compacting the leaf, or by
// splitting it (and the index blocks above it); and turning a full
// one-block directory into an indexed one.
#include "filesystems/ext2/Ext2_RepertoireIndexed.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2_Repertoire.h"

namespace {

enum {
    kRootEntries = 32,
    kNodeEntries = 8,
    kIndexTail = 8,
    kBlockLimit = 0x0FFFFFFF
};

const size_t kNewName = SIZE_MAX;

uint32_t indexTail(const Ext2SuperBlock& sb)
{
    return sb.hasRoCompat(kExt2RoCompatMetadataCsum) ? (uint32_t)kIndexTail : 0;
}

uint32_t usableLeafSize(const Ext2SuperBlock& sb)
{
    return sb.getBlockSize() - (sb.hasRoCompat(kExt2RoCompatMetadataCsum) ? kExt2DirTailSize : 0);
}

} // namespace

uint16_t Ext2_RepertoireIndexed::nodeLimit() const
{
    const Ext2SuperBlock& sb = directory->ext2Driver()->superBlock;
    return (uint16_t)((sb.getBlockSize() - kNodeEntries - indexTail(sb)) / 8);
}

Ext2_RepertoireIndexed::BlockEntries* Ext2_RepertoireIndexed::newRecord(uint32_t block,
                                                                         uint16_t limit)
{
    BlockEntries* record = new BlockEntries(limit, limit);
    record->modified = 1;
    records.setAt(record, block);
    return record;
}

// One block at the end of the directory, near its last block.
bool Ext2_RepertoireIndexed::appendBlock(uint32_t* block)
{
    Ext2_Repertoire* d = directory;
    Ext2_Driver* driver = d->ext2Driver();
    uint64_t count = d->blocks->totalBlocks;
    if (count >= kBlockLimit) {
        driver->errorCode = EFBIG;
        return false;
    }
    if (driver->growFile(d->blocks->getAllocationGoal(), 1, d->flags, d->iBlock, d->blocks,
                         d->metadata, d->nodes) != 1)
        return false;
    *block = (uint32_t)count;
    if (records.getSize() <= count)
        records.fill(nullptr, (size_t)count + 1 - records.getSize(), records.getSize());
    d->mapChanged = true;
    d->pendingWrite = true;
    return true;
}

bool Ext2_RepertoireIndexed::insert(const char* name, size_t* at, uint32_t* block,
                                    uint32_t* position)
{
    Ext2_Driver* driver = directory->ext2Driver();
    if (state != kIndexInUse) {
        driver->errorCode = EINVAL;
        return false;
    }
    uint32_t usable = usableLeafSize(driver->superBlock);
    uint32_t length = ext2DirRecordLength((uint32_t)strlen(name));
    uint32_t hash = hashName(name);
    uint32_t depth = 0;
    uint32_t path[kMaxPath];
    uint32_t positions[kMaxPath];
    uint32_t leaf = lookup(hash, &depth, path, positions);
    if (depth == 0 || isIndexBlock(leaf)) {
        driver->errorCode = EINVAL;
        return false;
    }
    size_t count = 0;
    size_t first = directory->findBlockEntries(leaf, &count);
    if (first < 2)
        first = 2;
    *block = leaf;
    uint32_t p = 0;
    uint32_t used = 0;
    for (size_t k = first; k < first + count; ++k) {
        const Ext2_DirEntry* entry = directory->entries[k];
        if (entry->position >= p && entry->position - p >= length) {
            *at = k;
            *position = p;
            return true;
        }
        p = entry->position + entry->recordLength();
        used += entry->recordLength();
    }
    *at = first + count;
    if (usable >= p && usable - p >= length) {
        *position = p;
        return true;
    }
    if (usable >= used && usable - used >= length) {
        // The gaps together hold the record: the leaf is packed from its start.
        p = 0;
        for (size_t k = first; k < first + count; ++k) {
            Ext2_DirEntry* entry = directory->entries[k];
            entry->position = p;
            directory->markEntryModified(entry);
            p += entry->recordLength();
        }
        directory->pendingWrite = true;
        *position = p;
        return true;
    }
    // Room in the index first, so that a failure leaves a sound index and
    // no block unreferenced.
    if (!makeRoomInParent(hash, leaf))
        return false;
    return splitLeaf(name, hash, leaf, first, count, at, block, position);
}

// Until the leaf's parent can take one more entry: the nearest block up the
// path with room takes half of the full block below it, or, when the root
// is full too, a level is added below the root.
bool Ext2_RepertoireIndexed::makeRoomInParent(uint32_t hash, uint32_t leaf)
{
    Ext2_Driver* driver = directory->ext2Driver();
    uint32_t maxLevels = driver->superBlock.hasIncompat(kExt2IncompatLargeDir) ? 3 : 2;
    for (;;) {
        uint32_t depth = 0;
        uint32_t path[kMaxPath];
        uint32_t positions[kMaxPath];
        if (lookup(hash, &depth, path, positions) != leaf || depth == 0) {
            driver->errorCode = EINVAL;
            return false;
        }
        const BlockEntries* parent = records[path[depth - 1]];
        if (parent->entries.getSize() < parent->limit)
            return true;
        int level = (int)depth - 2;
        while (level >= 0 && records[path[level]]->entries.getSize() >= records[path[level]]->limit)
            --level;
        uint32_t added = 0;
        if (level < 0 && levels >= maxLevels) {
            driver->errorCode = EFBIG;
            return false;
        }
        if (!appendBlock(&added))
            return false;
        if (level >= 0) {
            BlockEntries* full = records[path[level + 1]];
            BlockEntries* upper = newRecord(added, nodeLimit());
            size_t half = full->entries.getSize() / 2;
            T_IndexedEntry moved = full->entries[half];
            for (size_t k = half; k < full->entries.getSize(); ++k)
                upper->entries.add(full->entries[k]);
            upper->entries[0].hash = 0;
            while (full->entries.getSize() > half)
                full->entries.remove(full->entries.getSize() - 1);
            full->modified = 1;
            BlockEntries* above = records[path[level]];
            T_IndexedEntry entry = {moved.hash, added};
            above->entries.insert(entry, positions[level] + 1);
            above->modified = 1;
        } else {
            BlockEntries* root = records[0];
            BlockEntries* node = newRecord(added, nodeLimit());
            node->entries.addAll(root->entries);
            root->entries.removeAll();
            T_IndexedEntry entry = {0, added};
            root->entries.add(entry);
            root->modified = 1;
            ++levels;
        }
    }
}

bool Ext2_RepertoireIndexed::splitLeaf(const char* name, uint32_t hash, uint32_t leaf,
                                       size_t first, size_t count, size_t* at, uint32_t* block,
                                       uint32_t* position)
{
    Ext2_Driver* driver = directory->ext2Driver();
    DeleteArray<Ext2_DirEntry>& list = directory->entries;
    // Hash order; equal hashes keep their order, the new name after them.
    T_SplitItems items;
    items.reserve(count + 1);
    for (size_t k = first; k <= first + count; ++k) {
        T_SplitItem item;
        if (k < first + count) {
            uint32_t nameLength = 0;
            char* bytes = list[k]->diskName(&nameLength);
            item.hash = hashName(bytes);
            free(bytes);
            item.length = list[k]->recordLength();
            item.entry = k;
        } else {
            item.hash = hash;
            item.length = ext2DirRecordLength((uint32_t)strlen(name));
            item.entry = kNewName;
        }
        size_t j = items.getSize();
        while (j > 0 && items[j - 1].hash > item.hash)
            --j;
        items.insert(item, j);
    }
    size_t split = splitPoint(items, usableLeafSize(driver->superBlock));
    uint32_t newLeaf = 0;
    if (!appendBlock(&newLeaf))
        return false;
    // A new leaf that ends up empty is still written as an empty block.
    directory->markBlockForRebuild(newLeaf);
    uint32_t depth = 0;
    uint32_t path[kMaxPath];
    uint32_t positions[kMaxPath];
    lookup(hash, &depth, path, positions);
    BlockEntries* parent = records[path[depth - 1]];
    T_IndexedEntry entry = {items[split].hash, newLeaf};
    // The hash goes on in the next block.
    if (items[split - 1].hash == items[split].hash)
        entry.hash |= 1;
    parent->entries.insert(entry, positions[depth - 1] + 1);
    parent->modified = 1;

    // The entries above the split go to the end of the list, in hash
    // order; the ones below are put in hash order where the leaf's were.
    BasicArray<Ext2_DirEntry*, Ext2_DirEntry* const> order;
    for (size_t k = 0; k < items.getSize(); ++k)
        order.add(items[k].entry == kNewName ? nullptr : list[items[k].entry]);
    for (size_t k = split; k < items.getSize(); ++k) {
        if (order[k] == nullptr)
            continue;
        size_t from = first;
        while (list[from] != order[k])
            ++from;
        size_t end = list.getSize();
        list.moveOne(from, end);
        directory->notifyEntryMoved(from, end);
    }
    size_t target = first;
    for (size_t k = 0; k < split; ++k) {
        if (order[k] == nullptr)
            continue;
        size_t from = target;
        while (list[from] != order[k])
            ++from;
        if (from != target) {
            list.moveOne(from, target);
            directory->notifyEntryMoved(from, target);
        }
        ++target;
    }
    bool newBelow = false;
    for (size_t k = 0; k < split; ++k)
        newBelow = newBelow || items[k].entry == kNewName;
    size_t upperExisting = items.getSize() - split - (newBelow ? 0 : 1);
    size_t upperStart = list.getSize() - upperExisting;
    size_t lowAt = 0;
    size_t highAt = 0;
    uint32_t lowPosition = 0;
    uint32_t highPosition = 0;
    layLeaf(items, 0, split, first, leaf, &lowAt, &lowPosition);
    layLeaf(items, split, items.getSize(), upperStart, newLeaf, &highAt, &highPosition);
    *at = newBelow ? lowAt : highAt;
    *block = newBelow ? leaf : newLeaf;
    *position = newBelow ? lowPosition : highPosition;
    directory->pendingWrite = true;
    directory->mapChanged = true;
    return true;
}

// The number of items that stay in the old leaf.
size_t Ext2_RepertoireIndexed::splitPoint(const T_SplitItems& items, uint32_t usable) const
{
    size_t n = items.getSize();
    uint32_t total = 0;
    for (size_t k = 0; k < n; ++k)
        total += items[k].length;
    uint32_t sum = 0;
    size_t half = 0;
    while (half < n) {
        sum += items[half].length;
        ++half;
        if (sum >= total / 2)
            break;
    }
    size_t split = half;
    uint32_t runHash = items[half - 1].hash;
    size_t runStart = half - 1;
    while (runStart > 0 && items[runStart - 1].hash == runHash)
        --runStart;
    uint32_t before = 0;
    for (size_t k = 0; k < runStart; ++k)
        before += items[k].length;
    uint32_t through = sum;
    size_t runEnd = half;
    while (runEnd < n && items[runEnd].hash == runHash) {
        through += items[runEnd].length;
        ++runEnd;
    }
    if (through <= usable)
        split = runEnd;
    else if (total - before <= usable)
        split = runStart;
    // Both blocks must keep an entry.
    if (split == 0 || split == n)
        split = half < n ? half : n - 1;
    return split;
}

// Lays items from..to-1 one after the other from position 0 of block; the
// existing ones are list entries listStart on (the new name takes no list
// place yet). *at and *position: where the new name goes, if among them.
void Ext2_RepertoireIndexed::layLeaf(const T_SplitItems& items, size_t from, size_t to,
                                     size_t listStart, uint32_t block, size_t* at,
                                     uint32_t* position)
{
    uint32_t p = 0;
    size_t index = listStart;
    for (size_t k = from; k < to; ++k) {
        if (items[k].entry == kNewName) {
            *at = index;
            *position = p;
        } else {
            Ext2_DirEntry* entry = directory->entries[index];
            entry->block = block;
            entry->position = p;
            directory->markEntryModified(entry);
            ++index;
        }
        p += items[k].length;
    }
}

bool Ext2_RepertoireIndexed::convertDirectory(const char* name, size_t* at, uint32_t* block,
                                              uint32_t* position)
{
    Ext2_Repertoire* d = directory;
    if (state != kIndexPossible || d->isInline() || d->blocks->totalBlocks != 1 ||
        d->entries.getSize() <= 2)
        return false;
    uint32_t added = 0;
    if (!appendBlock(&added))
        return false;
    uint32_t p = 0;
    for (size_t k = 2; k < d->entries.getSize(); ++k) {
        Ext2_DirEntry* entry = d->entries[k];
        entry->block = added;
        entry->position = p;
        d->markEntryModified(entry);
        p += entry->recordLength();
    }
    const Ext2SuperBlock& sb = d->ext2Driver()->superBlock;
    ownInode = d->entries[0]->inode;
    parentInode = d->entries[1]->inode;
    levels = 0;
    state = kIndexInUse;
    BlockEntries* root =
        newRecord(0, (uint16_t)((sb.getBlockSize() - kRootEntries - indexTail(sb)) / 8));
    T_IndexedEntry entry = {0, added};
    root->entries.add(entry);
    if (insert(name, at, block, position)) {
        d->flags |= kExt2InodeIndex;
        d->inodeChanged = true;
        return true;
    }
    // Block 0 is written back as a plain block.
    d->markEntryModified(d->entries[1]);
    records.removeAll();
    state = kIndexPossible;
    return false;
}
