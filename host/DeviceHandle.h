// DeviceHandle.h -- what the system gives for an open disk or device. The
// one place of the common code that names a platform.
#ifndef TARVELKIT_HOST_DEVICE_HANDLE_H
#define TARVELKIT_HOST_DEVICE_HANDLE_H

#if defined(_WIN32)
#include <cstdint>

// The system's handle of the open volume or disk, INVALID_HANDLE_VALUE when
// there is none, and a drive byte: the drive letter, or the BIOS drive
// number where the system reaches disks through the BIOS.
struct DeviceHandle
{
    void* handle;
    uint8_t drive;
};
// The system's invalid handle value (all bits set).
inline DeviceHandle noDeviceHandle() { return DeviceHandle{ (void*)~(uintptr_t)0, 0 }; }
#else
// A file descriptor, negative when nothing is open.
typedef int DeviceHandle;
inline DeviceHandle noDeviceHandle() { return -1; }
#endif

// False for the handle of nothing open.
bool isDeviceHandleValid(DeviceHandle handle);

#endif
