// DriveRawFile.h -- the raw image file of a stand-alone drive (a
// partition, a floppy, a device) as a support of its own.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DRIVE_RAW_FILE_H
#define TARVELKIT_IMAGING_SUPPORTS_DRIVE_RAW_FILE_H

#include <cstdint>

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

class RawFile;

// Identity kind 6 with the file's name. Every use of the support is also a
// use of the driver that holds the file. No device is locked: open and
// close keep the base behaviour.
class DriveRawFile : public Support_Bloc
{
public:
    // Owns raw. Not writable when the file was opened read-only.
    DriveRawFile(RawFile* raw, uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
                 uint64_t diskSectorCount, uint64_t sectorsPerTrack, uint64_t heads,
                 uint64_t cylinders, uint32_t accessKind, uint8_t mediaDescriptor,
                 uint8_t biosDriveNumber, uint8_t partitionType);

    DriveRawFile* acquire(unsigned flags) override;
    const DriveRawFile* acquireConst(unsigned flags) const override;
    bool release(unsigned flags) const override;
    bool usesSupport(const Support_Bloc* other) const override;
    // The options' filesystem alone when they chose one; else all sectors,
    // the filesystem found, and the boot area.
    T_FluxList buildSaveStreams(bool* selectedByOptions) override;
    char* getText(int kind) override;
    const char* checkRestoreFileLocations(const StringArray& paths) const override;
    // Support type 6, the saved description, the first sector and count,
    // and the partition type.
    int fillHeaderDescription(EnTete::T_Header* header) override;
    // A saved partition, floppy, device or drive of the same sector size.
    T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                                   const char** error) override;
    void applyOptions() override;
    char* complete() override;
    char* syncWrites() override;
    char* fillUnwritten() override;
    ~DriveRawFile() override;
    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    bool holdsNothingAt(uint64_t sector) const override;

    RawFile* getRawFile() const { return raw; }
    const EnTete::T_DiskDescription& getSavedDescription() const { return savedDescription; }
    uint8_t getPartitionType() const { return partitionType; }

private:
    // The boot-area stream type (9 or 10) and its sector count for the
    // drive's own partition type: 1 sector of type 9 for none.
    uint64_t ownBootArea(int* type) const;
    // The boot-area sector count that restoring a saved filesystem type
    // needs.
    uint64_t restoreBootArea(int savedType) const;

    RawFile* raw;
    EnTete::T_DiskDescription savedDescription;
    uint8_t partitionType;
};

#endif
