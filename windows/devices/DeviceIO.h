// DeviceIO.h -- every byte the Windows builds move through a handle, to a
// host file or a raw disk, partition or lettered drive, goes through these.
#ifndef TARVELKIT_WINDOWS_DEVICES_DEVICE_IO_H
#define TARVELKIT_WINDOWS_DEVICES_DEVICE_IO_H

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "host/DeviceIO.h"

// Moves length bytes in calls of at most 1 GiB. A call that moves less than
// asked (end of file, a device that stopped short) ends with true and
// *count short of length; a failing call gives false with the last error
// left as the system set it and *count what moved before. count may be null.
bool readAll(HANDLE handle, size_t length, void* buffer, size_t* count);
bool writeAll(HANDLE handle, size_t length, const void* data, size_t* count);

// Seeks to index x sectorSize and moves count whole sectors; true only when
// every byte moved. A buffer off the I/O alignment passes through the
// bounce buffer, so it may hold at most sectorsPerTransfer(sectorSize)
// sectors. Refusals (that count, a null buffer, an invalid handle, a byte
// offset past 64 bits) give false with the last error
// ERROR_INVALID_PARAMETER and errno EINVAL.
bool readSectors(HANDLE handle, uint64_t index, uint32_t count, uint16_t sectorSize, void* buffer);
bool writeSectors(HANDLE handle, uint64_t index, uint32_t count, uint16_t sectorSize, const void* data);

#endif
