// NTFS_RepertoireNonResident.cpp -- large NTFS directories: the index
// records read whole and written back in place.
#include "filesystems/ntfs/NTFS_RepertoireNonResident.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"

namespace {

const uint32_t kAttrIndexAllocation = 0xA0;
const uint32_t kAttrBitmap = 0xB0;
const uint64_t kLargestBitmap = 0xFFFFFFFF;

}  // namespace

NTFS_RepertoireNonResident::NTFS_RepertoireNonResident(NTFS_Driver* driver_, uint64_t number,
                                                       NTFS_MFT* record_, uint32_t recordSize_)
    : NTFS_Repertoire(driver_, number, record_), recordSize(recordSize_), allocation(nullptr)
{
}

NTFS_RepertoireNonResident::~NTFS_RepertoireNonResident()
{
    // Each record was given a pointer into allocation, so the records go before the block is
    // freed.
    indexRecords.removeAll();
    free(allocation);
}

bool NTFS_RepertoireNonResident::load()
{
    // The records' entries join whatever the base load listed, and sorting waits until all are in.
    if (!NTFS_Repertoire::load())
        return false;
    NTFS_Driver* d = ntfsDriver();
    // A 4096-byte record passes with 512- or 4096-byte sectors; a 1024-byte one fails with
    // 4096-byte sectors.
    uint32_t sectorSize = readLe16(d->bootSector + 11);
    // Fixups work in 512-byte blocks: a record must hold whole ones.
    if (recordSize == 0 || sectorSize == 0 || recordSize % sectorSize != 0 ||
        recordSize % 512 != 0) {
        d->setError(kNtfsBadIndexSize);
        return false;
    }
    uint64_t bitmapBytes =
        record->getAttributeSize(kAttrBitmap, kIndexNameI30, sizeof kIndexNameI30);
    // An empty bitmap, or one larger than 32 bits can count, is refused before any read.
    if (bitmapBytes == 0 || bitmapBytes > kLargestBitmap) {
        d->setError(kNtfsBadIndexBitmap);
        return false;
    }
    size_t size = 0;
    unsigned char* bitmap =
        record->readWholeAttribute(kAttrBitmap, kIndexNameI30, sizeof kIndexNameI30, &size);
    if (bitmap == nullptr || size != bitmapBytes) {
        free(bitmap);
        d->setError(kNtfsBadIndexBitmap);
        return false;
    }
    // The bitmap is freed whatever the result; only loadRecords needs it.
    bool ok = loadRecords(bitmap, size);
    free(bitmap);
    if (ok)
        sortEntries();
    return ok;
}

bool NTFS_RepertoireNonResident::loadRecords(const unsigned char* bitmap, size_t bitmapBytes)
{
    NTFS_Driver* d = ntfsDriver();
    size_t size = 0;
    // An empty allocation holds no record at all.
    if (record->getAttributeSize(kAttrIndexAllocation, kIndexNameI30, sizeof kIndexNameI30) != 0) {
        allocation = record->readWholeAttribute(kAttrIndexAllocation, kIndexNameI30,
                                                sizeof kIndexNameI30, &size);
        if (allocation == nullptr)
            return false;
    }
    // Without an allocation size stays 0, passing this check and running no loop.
    if (size % recordSize != 0) {
        d->setError(kNtfsBadIndexList);
        return false;
    }
    // About one entry per 64 bytes: the list grows once or twice at most.
    entryList.reserve(entryList.getSize() + size / 64);
    bool ok = true;
    for (size_t i = 0; ok && i < size / recordSize; ++i) {
        // Record 10 reads bit 2 of byte 1; records beyond the bitmap count as unused.
        bool inUse = i / 8 < bitmapBytes && (bitmap[i / 8] >> (i % 8) & 1) != 0;
        NTFS_IndexRecord* indexRecord =
            new NTFS_IndexRecord(allocation + i * recordSize, recordSize, inUse, d);
        // Kept before parsing so a record that fails is released with the others; the loop stops
        // there.
        indexRecords.add(indexRecord);
        ok = indexRecord->parse();
        if (ok)
            collect(indexRecord->entries);
    }
    return ok;
}

bool NTFS_RepertoireNonResident::writeIndexRecords()
{
    NTFS_Driver* d = ntfsDriver();
    // Every record, used or not, is rebuilt, so the write covers the whole allocation from offset
    // 0 and keeps its size.
    size_t total = indexRecords.getSize() * size_t(recordSize);
    if (total == 0)
        return true;
    unsigned char* buffer = static_cast<unsigned char*>(allocMemory(total));
    // Any bytes build leaves untouched go out as zeros.
    memset(buffer, 0, total);
    bool ok = true;
    for (size_t i = 0; ok && i < indexRecords.getSize(); ++i)
        ok = indexRecords[i]->build(buffer + i * recordSize);
    if (ok) {
        // Cleared so a short write shows whether the write set its own code; if not, the generic
        // one is set.
        d->errorCode = 0;
        size_t written = record->writeAttributeInPlace(kAttrIndexAllocation, kIndexNameI30,
                                                       sizeof kIndexNameI30, 0, total, buffer);
        ok = written == total;
        if (!ok && d->errorCode == 0)
            d->setError(kNtfsBadIndexList);
    }
    free(buffer);
    return ok;
}
