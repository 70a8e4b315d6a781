// Ext2_RepertoireIndexed.cpp -- reading and checking a directory's hashed
// index.
#include "filesystems/ext2/Ext2_RepertoireIndexed.h"

#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2Crc.h"
#include "filesystems/ext2/Ext2DirHash.h"
#include "filesystems/ext2/Ext2_Repertoire.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// Offsets inside the root block (after "." and ".." and in the root info), offsets inside a node
// block after its empty record, the checksum tail size, superblock field offsets and the 28-bit
// block number mask.
enum {
    kRootInfo = 24,          // reserved u32, hash version, info length, levels, flags
    kRootEntries = 32,
    kNodeEntries = 8,
    kIndexTail = 8,
    kSbHashSeed = 236,
    kSbDefaultHash = 252,
    kSbFlags = 352,
    kFlagSignedHash = 1,
    kFlagUnsignedHash = 2,
    kBlockMask = 0x0FFFFFFF
};

// This is used only when all four superblock seed words read zero.
const uint32_t kDefaultSeed[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

} // namespace

Ext2_RepertoireIndexed::BlockEntries::BlockEntries(size_t reserve, uint16_t entryLimit)
    : limit(entryLimit), modified(0)
{
    entries.reserve(reserve);
}

Ext2_RepertoireIndexed::BlockEntries::~BlockEntries()
{
    release();
}

void Ext2_RepertoireIndexed::BlockEntries::release()
{
    entries.removeAll();
}

Ext2_RepertoireIndexed::Ext2_RepertoireIndexed(Ext2_Repertoire* owner, bool inlineDirectory)
    : directory(owner), ownInode(0), parentInode(0), levels(0), state(kNoIndexPossible),
      hashVersion(0)
{
    memset(seed, 0, sizeof seed);
    const Ext2SuperBlock& sb = owner->ext2Driver()->superBlock;
    const unsigned char* raw = sb.bytes;
    uint32_t sbFlags = readLe32(raw + kSbFlags);
    // An index needs the directory-index feature, a hash signedness flag, and a block count that
    // fits the 28-bit mask; inline directories skip the block count test.
    bool possible = sb.hasCompat(kExt2CompatDirIndex) &&
                    (sbFlags & (kFlagSignedHash | kFlagUnsignedHash)) != 0 &&
                    (inlineDirectory || owner->blocks->totalBlocks <= kBlockMask);
    if (!possible)
        return;
    bool zero = true;
    for (int k = 0; k < 4; ++k) {
        seed[k] = readLe32(raw + kSbHashSeed + 4 * k);
        zero = zero && seed[k] == 0;
    }
    if (zero)
        memcpy(seed, kDefaultSeed, sizeof seed);
    // The unsigned variants sit 3 above the signed ones; for example, version 1 with the unsigned
    // flag becomes 4.
    uint32_t unsignedShift = (sbFlags & kFlagUnsignedHash) ? 3 : 0;
    if (!inlineDirectory && (owner->flags & kExt2InodeIndex)) {
        state = kIndexInUse;
        if (readIndex()) {
            hashVersion += unsignedShift;
            return;
        }
        // An unsound index is never followed: the flag goes at the next write.
        records.removeAll();
        owner->flags &= ~(uint32_t)kExt2InodeIndex;
        owner->inodeChanged = true;
    }
    state = kIndexPossible;
    hashVersion = raw[kSbDefaultHash];
    // An unknown default hash version leaves no index possible.
    if (hashVersion > 2)
        state = kNoIndexPossible;
    else
        hashVersion += unsignedShift;
}

Ext2_RepertoireIndexed::~Ext2_RepertoireIndexed()
{
}

bool Ext2_RepertoireIndexed::isIndexBlock(uint64_t block) const
{
    // Leaves and blocks past the records array both count as non-index blocks.
    return state == kIndexInUse && block < records.getSize() && records[(size_t)block] != nullptr;
}

uint32_t Ext2_RepertoireIndexed::hashName(const char* name) const
{
    if (state == kNoIndexPossible)
        return 0;
    return ext2NameHash(hashVersion, seed, reinterpret_cast<const unsigned char*>(name), strlen(name));
}

uint32_t Ext2_RepertoireIndexed::lookup(uint32_t hash, uint32_t* depth, uint32_t* path,
                                        uint32_t* positions) const
{
    uint32_t block = 0;
    *depth = 0;
    // The walk stops at a leaf or after three index blocks, which fits kMaxPath.
    while (*depth <= 2 && isIndexBlock(block)) {
        const BlockEntries* record = records[block];
        // The search starts at entry 1, because entry 0 (hash held as 0) covers every lower hash.
        // For example, with hashes 0, 100 and 200, a search for 150 ends with low at 2 and follows
        // entry 1.
        size_t low = 1;
        size_t high = record->entries.getSize();
        // The last entry whose hash is not above the one searched.
        while (low < high) {
            size_t middle = low + (high - low) / 2;
            if (record->entries[middle].hash <= hash)
                low = middle + 1;
            else
                high = middle;
        }
        path[*depth] = block;
        positions[*depth] = (uint32_t)(low - 1);
        ++*depth;
        block = record->entries[low - 1].block & kBlockMask;
    }
    return block;
}

bool Ext2_RepertoireIndexed::readIndex()
{
    Ext2_Driver* driver = directory->ext2Driver();
    BlockList* blocks = directory->blocks;
    uint64_t count = blocks->totalBlocks;
    if (count == 0)
        return false;
    // Each logical block gets a slot; leaves keep null.
    records.fill(nullptr, (size_t)count, 0);
    BasicArray<uint8_t, uint8_t const> seen;
    seen.fill(0, (size_t)count, 0);
    seen[0] = 1;
    BasicArray<uint64_t, uint64_t const> queue;
    BasicArray<uint32_t, uint32_t const> queueLevels;
    queue.add(0);
    queueLevels.add(0);
    // The driver's cluster buffer is reused as scratch space for every block read.
    unsigned char* data = static_cast<unsigned char*>(driver->clusterBuffer.data());
    // The walk is breadth first; readIndexBlock appends the children of index blocks to the queue
    // while it is being walked.
    for (size_t next = 0; next < queue.getSize(); ++next) {
        uint64_t physical = 0;
        bool hole = false;
        bool initialised = true;
        if (blocks->pieceAt(queue[next], 1, physical, hole, initialised) == 0 || hole ||
            !initialised || !driver->readClusters(physical, 1, data))
            return false;
        if (!readIndexBlock(queue[next], queueLevels[next], data, queue, queueLevels, seen))
            return false;
    }
    // Every logical block of the directory must be referenced by the index, or the index is
    // unsound.
    for (size_t k = 0; k < seen.getSize(); ++k)
        if (seen[k] == 0)
            return false;
    return true;
}

// level: the block's own level, counted down from the root's levels
// (the root is read with level 0 and takes its levels from the block).
bool Ext2_RepertoireIndexed::readIndexBlock(uint64_t block, uint32_t level, unsigned char* data,
                                            BasicArray<uint64_t, uint64_t const>& queue,
                                            BasicArray<uint32_t, uint32_t const>& queueLevels,
                                            BasicArray<uint8_t, uint8_t const>& seen)
{
    Ext2_Driver* driver = directory->ext2Driver();
    const Ext2SuperBlock& sb = driver->superBlock;
    uint32_t blockSize = sb.getBlockSize();
    uint32_t start;
    if (block == 0) {
        const unsigned char* info = data + kRootInfo;
        // The root must hold a "." record of length 12 and a ".." record covering the rest of the
        // block. Its info must have reserved word 0, info length 8, a zero flags byte and a hash
        // version of at most 2.
        if (decodeRecLen(readLe16(data + 4), blockSize) != 12 || data[6] != 1 || data[8] != '.' ||
            decodeRecLen(readLe16(data + 16), blockSize) + 12 != blockSize || data[18] != 2 ||
            readLe32(info) != 0 || info[5] != 8 || info[7] != 0 || info[4] > 2)
            return false;
        uint32_t maxLevels = sb.hasIncompat(kExt2IncompatLargeDir) ? 3 : 2;
        if (info[6] > maxLevels)
            return false;
        ownInode = readLe32(data);
        parentInode = readLe32(data + 12);
        levels = info[6];
        hashVersion = info[4];
        // The root's children are read with levels − 1; entries at level 0 point to leaves.
        level = levels;
        start = kRootEntries;
    } else {
        // A node block starts with an empty record (inode 0) that spans the whole block.
        if (readLe32(data) != 0 || decodeRecLen(readLe16(data + 4), blockSize) != blockSize)
            return false;
        start = kNodeEntries;
    }
    bool checksums = sb.hasRoCompat(kExt2RoCompatMetadataCsum);
    uint32_t tail = checksums ? kIndexTail : 0;
    // For example, a 4096-byte root with checksums gives (4096 − 32 − 8) / 8 = 507 entries, and a
    // node without checksums gives 511.
    uint32_t limit = (blockSize - start - tail) / 8;
    uint32_t entryLimit = readLe16(data + start);
    uint32_t entryCount = readLe16(data + start + 2);
    if (entryLimit != limit || entryCount < 1 || entryCount > limit)
        return false;
    if (checksums) {
        const unsigned char* t = data + blockSize - kIndexTail;
        uint32_t end = start + entryCount * 8;
        unsigned char zeroed[kIndexTail];
        memcpy(zeroed, t, 4);
        memset(zeroed + 4, 0, 4);
        // The checksum covers the block up to the last used entry, then the tail's first 4 bytes
        // and 4 zero bytes in place of the stored sum.
        uint32_t crc = crc32cUpdate(directory->checksumSeed, data, end);
        crc = crc32cUpdate(crc, zeroed, kIndexTail);
        if (readLe32(t + 4) != crc)
            return false;
    }
    // The record is stored before its entries are checked, so a failure leaves it in records; the
    // constructor then clears them.
    BlockEntries* record = new BlockEntries(entryCount, (uint16_t)limit);
    records.setAt(record, (size_t)block);
    for (uint32_t k = 0; k < entryCount; ++k) {
        const unsigned char* e = data + start + 8 * k;
        T_IndexedEntry entry;
        // The bytes of entry 0's hash field hold the limit and count, so its hash is held as 0.
        entry.hash = k == 0 ? 0 : readLe32(e);
        entry.block = readLe32(e + 4) & kBlockMask;
        // A reference beyond the directory, or a second reference to one block, makes the index
        // unsound; this rules out loops and shared blocks.
        if (entry.block >= seen.getSize() || seen[entry.block] != 0)
            return false;
        seen[entry.block] = 1;
        record->entries.add(entry);
        if (level > 0) {
            queue.add(entry.block);
            queueLevels.add(level - 1);
        }
    }
    return true;
}
