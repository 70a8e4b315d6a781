// HostDisks.h -- the hard disks of the machine as supports of kind 1: their
// opening by number, their listing and the restore streams they offer.
#ifndef TARVELKIT_IMAGING_SUPPORTS_HOST_DISKS_H
#define TARVELKIT_IMAGING_SUPPORTS_HOST_DISKS_H

#include <cstdint>

#include "host/DeviceHandle.h"
#include "imaging/backup/EnTete.h"
#include "imaging/supports/Disque.h"

// Registers support kind 1. Called once at start-up.
void registerDiskKind();

// The disk of host number n, acquired for the caller (the live one when it
// exists), or null: a disk being written, no device, open or lock refused,
// an unusable sector size or size, no geometry, a partition device. A disk
// that opens only for reading is not writable.
Disque* openDiskByIndex(uint8_t n);

// The description of the disk open on descriptor: sector size, size and
// the geometry the system reports, settled as the disk takes them. False
// for a device that is refused.
bool readDiskGeometry(DeviceHandle descriptor, Disque::T_Geometry* geometry);

// The enumerate and findForRestore functions of kind 1.
void enumerateDisks(Support_Bloc::T_SupportList& result, bool* selectedByOptions);
void findDisksForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                         const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                         bool* stop);

#endif
