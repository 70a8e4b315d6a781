// DeviceIoStub.h -- stand-ins for the device I/O helpers this layer uses,
// until the device I/O module lands; removed then.
#ifndef TARVELKIT_LINUX_DEVICE_IO_STUB_H
#define TARVELKIT_LINUX_DEVICE_IO_STUB_H

#include <cstddef>

class StringArray;

bool readAll(int descriptor, size_t length, void* buffer, size_t* count);
char* partitionDevicePrefix(const char* diskPath);
char* stripPartitionNumber(const char* devicePath, bool* isPartition);
void scanBlockDevices(int kind, StringArray& list);

#endif
