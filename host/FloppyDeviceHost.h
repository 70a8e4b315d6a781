// FloppyDeviceHost.h -- how the floppy drive support reaches drive n on
// the running system: through a device it opens and locks, or, where the
// system has no such device, through the BIOS by cylinder, head and sector.
#ifndef TARVELKIT_HOST_FLOPPY_DEVICE_HOST_H
#define TARVELKIT_HOST_FLOPPY_DEVICE_HOST_H

#include <cstdint>

#include "host/DeviceHandle.h"

// True where drives are reached through the BIOS, without a handle.
bool floppiesThroughBios();

// Locks drive n's device: null with *device and *readOnly set, else the
// refusal (not owned) with nothing left open.
const char* lockFloppyDevice(uint8_t n, DeviceHandle* device, bool* readOnly);

// The handle the sector transfers of an open drive go through.
DeviceHandle floppyTransferHandle(DeviceHandle device);

// A cylinder, head and sector on the drive, the sector counted from 1.
struct T_FloppyChs
{
    uint8_t head;
    uint16_t sector;
    uint16_t cylinder;
};

// Through the BIOS: locks drive n and finds which format the inserted disk
// reads as, by probe reads, starting from the drive's *formatIndex (the
// last sector of the format outside the table is lastSector). Null with
// *formatIndex set and the drive kept locked; else the refusal (not
// owned) with the lock given back.
const char* probeBiosFloppy(uint8_t n, uint16_t sectorSize, int* formatIndex, T_FloppyChs lastSector);
// Gives back the lock of probeBiosFloppy.
void releaseBiosFloppy(uint8_t n);
// BIOS transfers of count sectors from position; false when they fail.
bool biosFloppyRead(uint8_t n, T_FloppyChs position, uint8_t count, uint16_t sectorSize, void* buffer);
bool biosFloppyWrite(uint8_t n, T_FloppyChs position, uint8_t count, uint16_t sectorSize, const void* data);

#endif
