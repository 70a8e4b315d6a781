// DeviceIO.h -- sector transfers on an open disk or device; the supports
// reach disks and devices only through these.
#ifndef TARVELKIT_HOST_DEVICE_IO_H
#define TARVELKIT_HOST_DEVICE_IO_H

#include <cstdint>

#include "host/DeviceHandle.h"

// Seeks to first x sectorSize and moves count whole sectors; true only when
// every byte moved. An invalid handle or a range past what the system can
// address (2^63 - 1 bytes on Linux, 2^64 - 1 on Windows) gives false with
// errno EINVAL.
bool readSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer);
bool writeSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data);

// The transfers of hard disks and of devices given by path. A failed read
// of one sector leaves that sector zero-filled, for callers that go on.
bool diskReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer);
bool diskWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data);
bool deviceReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer);
bool deviceWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data);

// Makes every write done through device so far reach the medium, where
// the system keeps written data back; a block device then also has the
// system's cached copy dropped, so that later reads see the medium. False
// with errno set (never 0) when the system reports that the data may not
// have reached it. An invalid handle has nothing to flush: true.
bool syncDeviceWrites(DeviceHandle device);

#endif
