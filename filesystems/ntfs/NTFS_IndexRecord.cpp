// NTFS_IndexRecord.cpp -- "INDX" records of $I30 indexes.
#include "filesystems/ntfs/NTFS_IndexRecord.h"

#include <cstring>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "filesystems/ntfs/NtfsFixups.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// The node header starts at 24; its offsets count from there.
const size_t kNodeHeader = 24;
// The update sequence covers each 512-byte block: a 4096-byte record needs a usaCount of 9, which
// is the sequence number plus 8 saved words.
const size_t kFixupBlock = 512;

}  // namespace

// The entries list stays empty until parse() fills it.
NTFS_IndexRecord::NTFS_IndexRecord(unsigned char* bytes_, size_t recordSize_, bool inUse_,
                                   NTFS_Driver* driver_)
    : bytes(bytes_), recordSize(recordSize_), inUse(inUse_), driver(driver_)
{
}

NTFS_IndexRecord::~NTFS_IndexRecord()
{
}

// Every rule keeps the header, the update sequence array and the entries
// inside the record, so nothing below reads past it.
bool NTFS_IndexRecord::parse()
{
    // A record that is not in use is not checked at all; build() copies its bytes back as they
    // are.
    if (!inUse)
        return true;
    uint64_t usaOffset = readLe16(bytes + 4);
    uint64_t usaCount = readLe16(bytes + 6);
    uint64_t entriesOffset = readLe32(bytes + 24);
    uint64_t indexLength = readLe32(bytes + 28);
    uint64_t allocatedSize = readLe32(bytes + 32);
    // For example, a 4096-byte record must declare an allocated size of 4072, because that size is
    // counted from offset 24.
    if (recordSize < kNodeHeader + 16 || memcmp(bytes, "INDX", 4) != 0 || usaOffset == 0 ||
        usaCount != recordSize / kFixupBlock + 1 ||
        entriesOffset + kNodeHeader < usaOffset + 2 * usaCount || entriesOffset >= indexLength ||
        indexLength == 0 || allocatedSize < indexLength ||
        allocatedSize + kNodeHeader != recordSize) {
        driver->setError(kNtfsBadIndexHeader);
        return false;
    }
    // The words after the sequence number are restored, one per 512-byte block.
    if (!applyFixups(bytes, readLe16(bytes + usaOffset), bytes + usaOffset + 2, usaCount - 1)) {
        driver->setError(kNtfsBadFixup);
        return false;
    }
    return NTFS_EntreeIndex::readEntries(bytes + kNodeHeader + entriesOffset,
                                         size_t(indexLength - entriesOffset), driver, entries);
}

bool NTFS_IndexRecord::build(unsigned char* out)
{
    if (!inUse) {
        memcpy(out, bytes, recordSize);
        return true;
    }
    // The header is copied unchanged up to the first entry, so the entries start at the same
    // offset as when the record was read.
    size_t entriesOffset = readLe32(bytes + 24);
    size_t header = kNodeHeader + entriesOffset;
    // For example, an entriesOffset of 40 and 200 bytes of entries give a header of 64 and a used
    // size of 264, so the index length written is 240.
    size_t used = roundUpTo8(header + NTFS_EntreeIndex::totalLength(entries));
    if (used > size_t(readLe32(bytes + 32)) + kNodeHeader) {
        driver->setError(kNtfsIndexOverflow);
        return false;
    }
    memset(out, 0, recordSize);
    memcpy(out, bytes, header);
    writeLe32(out + 28, uint32_t(used - kNodeHeader));
    NTFS_EntreeIndex::writeEntries(entries, out + header);
    uint16_t usaOffset = readLe16(bytes + 4);
    // The record is protected again with the sequence number it was read with, over recordSize/512
    // blocks.
    protectRecord(out, readLe16(bytes + usaOffset), out + usaOffset + 2, recordSize / kFixupBlock);
    return true;
}
