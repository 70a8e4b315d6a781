// Fichier_Driver.h -- an open file of a filesystem driver over a support:
// the close and flush rules every filesystem shares.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_FICHIER_DRIVER_H
#define TARVELKIT_FILESYSTEMS_DRIVER_FICHIER_DRIVER_H

#include "imaging/io/IO_File.h"

class Driver;

// Made by the filesystem's Driver::openFileById, which enters it in the
// driver's open-file table; closed and deleted through the driver.
// Deleting a file does not flush it.
class Fichier_Driver : public IO_File
{
public:
    Fichier_Driver(Driver* driver, unsigned openMode);
    ~Fichier_Driver() override;

    // A flush while operationDepth is not 0 (in the middle of a change of
    // this file) keeps the volume's dirty mark. With the entry to rewrite,
    // the support is synced first (kDriverSyncFailed when that fails).
    // Filesystems extend it to rewrite the file's entry, record or inode.
    bool flush() override;
    // Fails with 0x10000; filesystems that can truncate override it.
    bool truncate() override;
    // Flushes, and is closed whatever the flush answered.
    bool close() override;

    Driver* getDriver() const;

    int operationDepth;   // modifying operations of this file under way
    // The entry, record or inode must be rewritten at the next flush; set
    // by the filesystem after a change of size or clusters.
    bool entryDirty;
};

#endif
