// NTFS_Fichier.h -- an open NTFS file: reads and writes one of its $DATA
// streams through its MFT record, which the flush writes back with the
// file's names and directory entries kept in step.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_FICHIER_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_FICHIER_H

#include <cstddef>
#include <cstdint>

#include "filesystems/driver/Fichier_Driver.h"

class IO_FileRights;
class NTFS_Driver;
class NTFS_MFT;

// Data reaches the clusters at once; the record (sizes, runs, times) is
// written by the flush when entryDirty is set. The unnamed stream is
// selected at first.
class NTFS_Fichier : public Fichier_Driver
{
public:
    // Takes record over.
    NTFS_Fichier(NTFS_MFT* record, unsigned openMode);
    ~NTFS_Fichier() override;

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t position) override;
    bool flush() override;
    bool truncate() override;
    uint64_t getSize() override;
    uint64_t getPosition() override;
    uint64_t getStreamCount() override;
    char* getStreamName(uint64_t index) override;
    uint64_t getStreamSize(uint64_t index) override;
    bool selectStream(const char* name) override;

    // The DOS bits of the file, written with the record at the flush.
    bool setDosAttributes(const IO_FileRights* rights);

    NTFS_MFT* record;             // owned
    uint64_t position;            // in the selected stream
    unsigned char* streamName;    // owned UTF-16; null for the unnamed stream
    uint64_t streamNameBytes;

private:
    NTFS_Driver* ntfsDriver() const;
    // The name of stream index (null for the unnamed one); false with 22
    // for a bad index or a name of odd length.
    bool streamAt(uint64_t index, const unsigned char** name, size_t* nameBytes);
};

#endif
