// DeviceHandle.h -- what the system gives for an open disk or device. The
// one place of the common code that names a platform.
#ifndef TARVELKIT_HOST_DEVICE_HANDLE_H
#define TARVELKIT_HOST_DEVICE_HANDLE_H

#if defined(_WIN32)
#include <cstdint>

// A drive byte (a drive letter, or a BIOS drive number where the system
// reaches disks through the BIOS) and the system's handle of the open
// volume or disk, INVALID_HANDLE_VALUE when there is none.
struct DeviceHandle
{
    uint8_t drive;
    void* handle;
};
#else
// A file descriptor, negative when nothing is open.
typedef int DeviceHandle;
#endif

// False for the handle of nothing open.
bool isDeviceHandleValid(DeviceHandle handle);

#endif
