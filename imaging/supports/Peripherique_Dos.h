// Peripherique_Dos.h -- a block device named by a host path, saved and
// restored as a whole; its geometry comes from the kernel and from the
// boot sector of the filesystem it holds.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PERIPHERIQUE_DOS_H
#define TARVELKIT_IMAGING_SUPPORTS_PERIPHERIQUE_DOS_H

#include <cstdint>

#include "host/DeviceHandle.h"
#include "imaging/supports/Disque.h"
#include "imaging/supports/Support_Bloc.h"
#include "imaging/supports/WholeDrive.h"

// The device stays open and locked from its probe until it is deleted;
// open and close do nothing more.
class Peripherique_Dos : public WholeDrive
{
public:
    // What the probe learnt of the device.
    struct T_DeviceGeometry
    {
        uint64_t sectorCount;
        uint64_t sectorsPerTrack;
        uint64_t heads;
        uint8_t mediaDescriptor;
        uint8_t biosDriveNumber;
    };

    // fd is the locked descriptor (the device owns its lock from now on),
    // or -1. firstSector is the device's start on the disk that holds it.
    Peripherique_Dos(const char* path, DeviceHandle fd, int transferMode, uint16_t sectorSize,
                     uint64_t firstSector, const T_DeviceGeometry& record);
    ~Peripherique_Dos() override;

    Peripherique_Dos* acquire(unsigned flags) override;
    const Peripherique_Dos* acquireConst(unsigned flags) const override;
    char* getText(int kind) override;
    int fillHeaderDescription(EnTete::T_Header* header) override;
    void applyOptions() override;
    void addMountName(uint32_t mountNumber) override;
    void removeMountName(uint32_t mountNumber) override;
    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    char* syncWrites() override;

    // The saved description (header bytes 34-71) and first sector are this
    // device's.
    bool hasSavedDescription(const EnTete::T_Header* header) const override;

    // The device could only be opened for reading.
    void setReadOnly() { writable = false; }
    DeviceHandle getDescriptor() const { return fd; }

private:
    // Takes the geometry, media byte and drive number that a FAT or NTFS
    // boot sector on the device gives.
    void readBootParameters(const T_DeviceGeometry& record);
    void recordMount(uint32_t mountNumber, bool add);

    DeviceHandle fd;
    int transferMode;
    char* path;      // owned; the identity's value
};

#endif
