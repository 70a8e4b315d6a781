// FAT_File.h -- an open regular file of a FAT volume: reads and writes in
// place through its cluster list, extending writes, truncation, and the
// flush that writes its chain and directory entry.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_FILE_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_FILE_H

#include <cstdint>

#include "filesystems/driver/Fichier_Generique.h"

class FAT_Driver;

// Clusters a write takes are marked used in the driver's map at once; the
// FAT links and the entry are written by the flush (close, or the
// driver's flush). A file holds at most 4 GiB - 1 bytes.
class FAT_File : public Fichier_Generique
{
public:
    // key: (directory identifier << 32) | slot of the short entry. Takes
    // blocks over.
    FAT_File(FAT_Driver* driver, unsigned openMode, uint64_t size, BlockList* blocks, uint64_t key);

    uint64_t write(const void* data, size_t length) override;
    bool truncate() override;
    bool flush() override;

    uint64_t key;

private:
    FAT_Driver* fatDriver() const;
};

#endif
