// SystemHandle.h -- the system's handle inside a device handle, and back.
#ifndef TARVELKIT_WINDOWS_DEVICES_SYSTEM_HANDLE_H
#define TARVELKIT_WINDOWS_DEVICES_SYSTEM_HANDLE_H

#include <windows.h>

#include <cstdint>

#include "host/DeviceHandle.h"

inline HANDLE systemHandleOf(DeviceHandle device) { return (HANDLE)device.handle; }
inline DeviceHandle deviceOfHandle(HANDLE handle, uint8_t drive) { return DeviceHandle{ (intptr_t)handle, drive }; }

#endif
