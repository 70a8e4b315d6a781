// Disquette.h -- a floppy drive as a support: addressed by cylinder, head
// and sector, of one of eight standard formats or another the driver
// reports, saved and restored as a whole.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DISQUETTE_H
#define TARVELKIT_IMAGING_SUPPORTS_DISQUETTE_H

#include <cstdint>

#include "host/DeviceHandle.h"
#include "host/FloppyDeviceHost.h"
#include "imaging/supports/Disque.h"
#include "imaging/supports/Support_Bloc.h"
#include "imaging/supports/WholeDrive.h"

// One row of the format table; sizes in bytes.
struct T_FloppyFormat
{
    uint32_t sectorSize;
    uint32_t sectorsPerTrack;
    uint32_t tracks;
    uint32_t heads;
};

// Rows 0-7 are the standard formats (360K, 1.2M, 720K, 1.44M, 2.88M,
// 320K, 180K, 160K); row 8, all zeros, a format outside them.
const int kFloppyFormatCount = 9;
const int kOtherFloppyFormat = 8;
extern const T_FloppyFormat floppyFormats[kFloppyFormatCount];
extern const uint8_t floppyMediaDescriptors[kFloppyFormatCount];

// A listed floppy exists closed; each open reads the format again (a disk
// of another format may have been inserted) and keeps the device locked
// until the close.
class Disquette : public WholeDrive
{
public:
    Disquette(uint8_t floppyNumber, uint16_t sectorSize, uint32_t sectorsPerTrack, uint32_t heads,
              uint32_t tracks, int formatIndex);
    ~Disquette() override;

    Disquette* acquire(unsigned flags) override;
    const Disquette* acquireConst(unsigned flags) const override;
    char* getText(int kind) override;
    int fillHeaderDescription(EnTete::T_Header* header) override;
    void applyOptions() override;
    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    const char* open() override;
    void close() override;
    char* syncWrites() override;

    // The second half of open, once the device is locked on descriptor:
    // flushes it, reads its format and takes its geometry. On a refusal
    // the lock is given back.
    const char* adoptFormat(DeviceHandle descriptor, bool readOnly);

    uint8_t getFloppyNumber() const { return floppyNumber; }
    int getFormatIndex() const { return formatIndex; }
    DeviceHandle getDescriptor() const { return fd; }

private:
    // The open where the drive is reached through the BIOS.
    const char* adoptBiosFormat();
    // Where sector lies on the drive, for the BIOS.
    T_FloppyChs chsOf(uint64_t sector) const;

    uint8_t floppyNumber;
    DeviceHandle fd;
    int formatIndex;
};

#endif
