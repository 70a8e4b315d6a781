// NTFS_IndexRecord.h -- one "INDX" record of a large directory's
// $INDEX_ALLOCATION: its bytes, with the update sequence undone, and its
// entries when the record is in use.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_INDEX_RECORD_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_INDEX_RECORD_H

#include <cstddef>
#include <cstdint>

#include "filesystems/ntfs/NTFS_EntreeIndex.h"

class NTFS_Driver;

// A record not in use is kept as read and never parsed: its bytes go back
// unchanged. The bytes belong to the directory, which reads the whole
// allocation once: a copy per record would double what a large directory
// takes.
class NTFS_IndexRecord
{
public:
    // bytes (recordSize of them) must live as long as the record.
    NTFS_IndexRecord(unsigned char* bytes, size_t recordSize, bool inUse, NTFS_Driver* driver);
    ~NTFS_IndexRecord();

    // For a record in use: header rules (0x40015), update sequence
    // (0x4000D) and entries (0x40018).
    bool parse();
    // Writes the record (recordSize bytes) at out, protected again with
    // its own update sequence number; 0x40019 when the entries no longer
    // fit.
    bool build(unsigned char* out);

    unsigned char* bytes;   // not owned
    size_t recordSize;
    bool inUse;
    NTFS_EntreeIndex::T_Entries entries;   // in record order, last included
    NTFS_Driver* driver;

private:
    NTFS_IndexRecord(const NTFS_IndexRecord&) = delete;
    NTFS_IndexRecord& operator=(const NTFS_IndexRecord&) = delete;
};

#endif
