// Ext2_RepertoireIndexedWrite.cpp -- writing the changed blocks of a
// directory's hashed index.
#include "filesystems/ext2/Ext2_RepertoireIndexed.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2Crc.h"
#include "filesystems/ext2/Ext2_Repertoire.h"
#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// Byte offsets used below: in block 0 the root info starts at 24 and its limit/count header at 32;
// in every other index block that header starts at 8; the checksum tail takes the last 8 bytes of
// a block.
enum { kRootInfo = 24, kRootEntries = 32, kNodeEntries = 8, kIndexTail = 8 };

} // namespace

// Rewrites only the index blocks marked modified, all through one buffer that is allocated at the
// first such block. A failed block does not stop the others; the result is false if any write
// failed.
bool Ext2_RepertoireIndexed::writeBack()
{
    if (state != kIndexInUse)
        return true;
    uint32_t blockSize = directory->ext2Driver()->getClusterSize();
    unsigned char* data = nullptr;
    bool ok = true;
    for (size_t b = 0; b < records.getSize(); ++b) {
        BlockEntries* record = records[b];
        // The slot number b is the block's logical number in the directory. Null slots are blocks
        // never loaded.
        if (record == nullptr || !record->modified)
            continue;
        if (data == nullptr)
            data = static_cast<unsigned char*>(allocMemory(blockSize));
        if (!writeRecord((uint32_t)b, record, data))
            ok = false;
        // The flag is cleared even when the write failed, so a later call does not try that block
        // again.
        record->modified = 0;
    }
    free(data);
    return ok;
}

// Builds the whole block in data from zeros, adds the checksum when the volume has metadata
// checksums, and writes it to the physical block that holds logical block `block` of the
// directory.
bool Ext2_RepertoireIndexed::writeRecord(uint32_t block, const BlockEntries* record,
                                         unsigned char* data)
{
    Ext2_Driver* driver = directory->ext2Driver();
    const Ext2SuperBlock& sb = driver->superBlock;
    uint32_t blockSize = sb.getBlockSize();
    memset(data, 0, blockSize);
    uint32_t start = kNodeEntries;
    if (block == 0) {
        ext2WriteDotRecords(data, (uint32_t)ownInode, (uint32_t)parentInode, blockSize,
                            sb.hasIncompat(kExt2IncompatFiletype));
        unsigned char* info = data + kRootInfo;
        // Stored versions above 2 are written 3 lower, so 3 becomes 0 and 5 becomes 2; versions 0
        // to 2 are written as they are.
        info[4] = (uint8_t)(hashVersion > 2 ? hashVersion - 3 : hashVersion);
        info[5] = 8;
        info[6] = (uint8_t)levels;
        start = kRootEntries;
    } else {
        // Any block other than 0 starts with an empty entry (inode 0 after the memset) whose
        // record length covers the whole block.
        writeLe16(data + 4, encodeRecLen(blockSize, blockSize));
    }
    size_t count = record->entries.getSize();
    writeLe16(data + start, record->limit);
    writeLe16(data + start + 2, (uint16_t)count);
    // Entry 0 has no hash of its own, because its first four bytes hold the limit and the count.
    // Entries 1 and up each take 8 bytes at start + 8k. With count 3, the header and entries fill
    // start..start+24.
    writeLe32(data + start + 4, record->entries[0].block);
    for (size_t k = 1; k < count; ++k) {
        writeLe32(data + start + 8 * k, record->entries[k].hash);
        writeLe32(data + start + 8 * k + 4, record->entries[k].block);
    }
    if (sb.hasRoCompat(kExt2RoCompatMetadataCsum)) {
        unsigned char* tail = data + blockSize - kIndexTail;
        // The checksum covers the header and entries in use. In block 0 with count 3 that is 32 +
        // 24 = 56 bytes. It then covers the 8 zeroed tail bytes, so its own field counts as 0.
        uint32_t crc = crc32cUpdate(directory->checksumSeed, data, start + (uint32_t)count * 8);
        crc = crc32cUpdate(crc, tail, kIndexTail);
        writeLe32(tail + 4, crc);
    }
    uint64_t physical = 0;
    bool hole = false;
    bool initialised = true;
    // A block that is unmapped, a hole or uninitialised is refused rather than allocated here. An
    // uninitialised block takes precedence when the error code is chosen.
    if (directory->blocks->pieceAt(block, 1, physical, hole, initialised) == 0 || hole ||
        !initialised) {
        driver->errorCode = !initialised ? kDriverUninitialisedDirectory : kDriverSparseDirectory;
        return false;
    }
    return driver->writeClusters(physical, 1, data);
}
