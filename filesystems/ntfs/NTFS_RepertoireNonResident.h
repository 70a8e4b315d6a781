// NTFS_RepertoireNonResident.h -- an NTFS directory large enough to keep
// index records in $INDEX_ALLOCATION, as its $BITMAP tells which are in
// use.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_REPERTOIRE_NON_RESIDENT_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_REPERTOIRE_NON_RESIDENT_H

#include <cstddef>
#include <cstdint>

#include "filesystems/ntfs/NTFS_IndexRecord.h"
#include "filesystems/ntfs/NTFS_Repertoire.h"
#include "foundation/DeleteArray.h"

class NTFS_RepertoireNonResident : public NTFS_Repertoire
{
public:
    NTFS_RepertoireNonResident(NTFS_Driver* driver, uint64_t number, NTFS_MFT* record,
                               uint32_t recordSize);
    ~NTFS_RepertoireNonResident() override;

    bool load() override;

    uint32_t recordSize;   // bytes of one index record
    DeleteArray<NTFS_IndexRecord> indexRecords;   // in allocation order
    unsigned char* allocation;   // owned; the records' bytes, fixups undone

protected:
    bool writeIndexRecords() override;

private:
    bool loadRecords(const unsigned char* bitmap, size_t bitmapBytes);
};

#endif
