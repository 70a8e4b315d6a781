// DeviceHandle.h -- what the system gives for an open disk or device. The
// one place of the common code that names a platform.
#ifndef TARVELKIT_HOST_DEVICE_HANDLE_H
#define TARVELKIT_HOST_DEVICE_HANDLE_H

#if defined(_WIN32)
// The system's handle of the open volume or disk.
struct DeviceHandle
{
    void* handle;
};
#else
// A file descriptor, negative when nothing is open.
typedef int DeviceHandle;
#endif

// False for the handle of nothing open.
bool isDeviceHandleValid(DeviceHandle handle);

#endif
