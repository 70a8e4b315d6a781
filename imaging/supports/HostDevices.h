// HostDevices.h -- block devices named by host paths as supports of kind 3,
// probed and locked, and the device list of kind 8 that groups them.
#ifndef TARVELKIT_IMAGING_SUPPORTS_HOST_DEVICES_H
#define TARVELKIT_IMAGING_SUPPORTS_HOST_DEVICES_H

#include <cstdint>

#include "host/DeviceHandle.h"
#include "imaging/backup/EnTete.h"
#include "imaging/supports/RawFileRules.h"
#include "imaging/supports/Support_Bloc.h"

// Registers support kind 8. Called once at start-up.
void registerDeviceListKind();

// The device at path, acquired for the caller (the live one when it
// exists), opened and locked; null for a path being written, a path that
// is not itself a block device (links are refused), a device that cannot
// be locked (it is mounted), or one of no usable sector size, size or
// geometry. A device that opens only for reading is not writable. When
// the lock refuses the device, *refusal (when given) receives its message
// (not owned), else null.
Support_Bloc* probeBlockDevice(const char* path, const char** refusal = nullptr);

// An owned absolute copy of the device path the options name, or null.
char* optionsDevicePath();

// Why the device the options name cannot be taken: its lock's refusal
// (not owned; a device the host has mounted says so), or null when the
// options name none or nothing refuses it.
const char* optionsDeviceRefusal();

// The geometry of a block device that reads but does not answer the
// geometry request (loop devices, some device-mapper volumes): image is
// filled from the first sectors of the device open on fd, of bytes bytes
// (a non-zero multiple of 512), as for a raw file of that size. Sectors
// that cannot be read count as blank, which gives the default.
void geometryFromContent(DeviceHandle fd, uint64_t bytes, T_RawImage* image);

// The enumerate and findForRestore functions of kind 8.
void enumerateDevices(Support_Bloc::T_SupportList& result, bool* selectedByOptions);
void findDevicesForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                           const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                           bool* stop);

#endif
