// DeviceDescriptor.h -- the file descriptor inside a device handle, and
// back.
#ifndef TARVELKIT_LINUX_DEVICE_DESCRIPTOR_H
#define TARVELKIT_LINUX_DEVICE_DESCRIPTOR_H

#include "host/DeviceHandle.h"

inline int descriptorOf(DeviceHandle device) { return (int)device.handle; }
inline DeviceHandle deviceOfDescriptor(int descriptor) { return DeviceHandle{ descriptor, 0 }; }

#endif
