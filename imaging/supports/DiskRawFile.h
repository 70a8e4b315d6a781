// DiskRawFile.h -- the raw image file of a partitioned disk: a disk whose
// sectors are those of a file, with its partitions and the disk's streams.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DISK_RAW_FILE_H
#define TARVELKIT_IMAGING_SUPPORTS_DISK_RAW_FILE_H

#include <cstdint>

#include "imaging/supports/Disque.h"

class RawFile;

// Identity kind 5 with the file's name; numbered after the host disks.
// Every use of the support is also a use of the driver that holds the
// file. No device is locked: open and close keep the base behaviour.
//
// A new (growing) image shows an empty master boot record in sector 0
// until sector 0 is first written, so that a restore reads a blank disk.
class DiskRawFile : public Disque
{
public:
    // Owns raw. Not writable when the file was opened read-only. An
    // existing image takes the geometry on which its partitions agree,
    // unless the options set heads and sectors per track.
    DiskRawFile(RawFile* raw, const T_Geometry& geometry);
    ~DiskRawFile() override;

    DiskRawFile* acquire(unsigned flags) override;
    const DiskRawFile* acquireConst(unsigned flags) const override;
    bool release(unsigned flags) const override;
    bool usesSupport(const Support_Bloc* other) const override;
    char* getText(int kind) override;
    const char* checkRestoreFileLocations(const StringArray& paths) const override;
    void applyOptions() override;
    char* complete() override;
    char* syncWrites() override;
    char* fillUnwritten() override;
    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    bool holdsNothingAt(uint64_t sector) const override;

    RawFile* getRawFile() const { return raw; }
    bool showsEmptyMbr() const { return emptyMbr; }

private:
    RawFile* raw;
    bool emptyMbr;
};

#endif
