// SupportDeviceHost.h -- what the disk, partition and device supports ask
// of the system when they open, describe and release a device; one body
// per platform.
#ifndef TARVELKIT_HOST_SUPPORT_DEVICE_HOST_H
#define TARVELKIT_HOST_SUPPORT_DEVICE_HOST_H

#include <cstddef>

#include "host/DeviceHandle.h"

// Before the lock of a device opened by path is given back: its writes are
// pushed to the medium and the system's cached copy dropped, where the
// system keeps one. False, with errno set, when the flush failed.
bool flushDeviceBeforeUnlock(DeviceHandle device);

// The release of a whole disk's own descriptor: flushed, the system told
// of a new partition layout when *written (which is then cleared), the
// descriptor closed and *device made invalid. Nothing for an invalid one.
// False, with errno set, when the flush or the close failed: the data
// may not be on the disk. A layout the system would not read again
// (a disk in use, a device without partitions) is no failure of the data.
bool closeDiskDevice(DeviceHandle* device, bool* written);

// A disk geometry the system reports; origin 1 for the one it takes as
// the disk's own, 2 for another.
struct T_ReportedGeometry
{
    int origin;
    int sectorsPerTrack;
    int heads;
};
const size_t kMostReportedGeometries = 2;

// Fills geometries with what the system reports of an open disk, best
// first; returns how many (none for an invalid descriptor).
size_t reportedDiskGeometries(DeviceHandle device, T_ReportedGeometry geometries[kMostReportedGeometries]);

// The first of a whole disk's names that its open locks (the names before
// it are the disk's own); null, else the refusal (not owned) where the
// system cannot lock a disk's volumes beside the disk.
const char* diskVolumeLockStart(size_t* start);

// The refusal (not owned) of opening a partition, extended or not, where
// the system cannot reach it; null when it can.
const char* partitionOpenRefusal(bool extended);

#endif
