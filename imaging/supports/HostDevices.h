// HostDevices.h -- block devices named by host paths as supports of kind 3,
// probed and locked, and the device list of kind 8 that groups them.
#ifndef TARVELKIT_IMAGING_SUPPORTS_HOST_DEVICES_H
#define TARVELKIT_IMAGING_SUPPORTS_HOST_DEVICES_H

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

// Registers support kind 8. Called once at start-up.
void registerDeviceListKind();

// The device at path, acquired for the caller (the live one when it
// exists), opened and locked; null for a path being written, a path that
// is not itself a block device (links are refused), a device that cannot
// be locked (it is mounted), or one of no usable sector size, size or
// geometry. A device that opens only for reading is not writable.
Support_Bloc* probeBlockDevice(const char* path);

// An owned absolute copy of the device path the options name, or null.
char* optionsDevicePath();

// The enumerate and findForRestore functions of kind 8.
void enumerateDevices(Support_Bloc::T_SupportList& result, bool* selectedByOptions);
void findDevicesForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                           const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                           bool* stop);

#endif
