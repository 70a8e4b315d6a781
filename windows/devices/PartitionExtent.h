// PartitionExtent.h -- where a partition, volume or lettered drive lies on
// its disk, as the system tells it, in bytes.
#ifndef TARVELKIT_WINDOWS_DEVICES_PARTITION_EXTENT_H
#define TARVELKIT_WINDOWS_DEVICES_PARTITION_EXTENT_H

#include <windows.h>

#include <cstdint>

struct T_Extent
{
    uint64_t start;
    uint64_t length;
};

// The extended query (144 bytes): *answered tells whether the call
// succeeded; true when it also gave the whole record.
bool queryExtentEx(HANDLE device, T_Extent* extent, bool* answered);
// The plain query (32 bytes): true when it gave the whole record.
bool queryExtent(HANDLE device, T_Extent* extent);

#endif
