// DeviceIO.h -- whole transfers on a descriptor and sector transfers on an
// open device; the supports reach disks and devices only through these.
#ifndef TARVELKIT_LINUX_DEVICE_IO_H
#define TARVELKIT_LINUX_DEVICE_IO_H

#include <cstddef>
#include <cstdint>

// Moves length bytes, repeating calls that EINTR or EAGAIN interrupt. A
// call that moves nothing (end of file) ends with true and *count short of
// length; another failure gives false with errno set. count may be null.
bool readAll(int descriptor, size_t length, void* buffer, size_t* count);
bool writeAll(int descriptor, size_t length, const void* data, size_t* count);

// Seeks to first x sectorSize and moves count whole sectors; true only when
// every byte moved. A negative descriptor or a range past 2^63 - 1 bytes
// gives false with errno EINVAL.
bool readSectors(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer);
bool writeSectors(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data);

// The transfers of hard disks and of devices given by path. A failed read
// of one sector leaves that sector zero-filled, for callers that go on.
bool diskReadSectors(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer);
bool diskWriteSectors(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data);
bool deviceReadSectors(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer);
bool deviceWriteSectors(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data);

bool isDeviceHandleValid(int descriptor);

#endif
