// DeviceHandle.h -- what the system gives for an open disk or device.
#ifndef TARVELKIT_HOST_DEVICE_HANDLE_H
#define TARVELKIT_HOST_DEVICE_HANDLE_H

#include <cstdint>

// Wide enough for any system's handle: a file descriptor, or the bits of
// a system handle; -1 when nothing is open (also the invalid handle value
// of the systems whose handles are pointers). The drive byte is the drive
// letter, or the BIOS drive number where the system reaches disks through
// the BIOS; 0 where the system does not use it. Each platform layer
// converts to and from its own handle type.
struct DeviceHandle
{
    intptr_t handle;
    uint8_t drive;
};
inline DeviceHandle noDeviceHandle() { return DeviceHandle{ -1, 0 }; }

// False for the handle of nothing open.
bool isDeviceHandleValid(DeviceHandle handle);

#endif
