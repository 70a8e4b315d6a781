// PartitionExtent.cpp -- the two partition queries.
#include "windows/devices/PartitionExtent.h"

#include <winioctl.h>

#include <cstring>

#include "windows/devices/HostDeviceCalls.h"

// These checks pin the record sizes that the returned < sizeof(record) tests compare against.
static_assert(sizeof(PARTITION_INFORMATION_EX) == 144, "the extended partition answer is 144 bytes");
static_assert(sizeof(PARTITION_INFORMATION) == 32, "the partition answer is 32 bytes");

bool queryExtentEx(HANDLE device, T_Extent* extent, bool* answered)
{
    PARTITION_INFORMATION_EX record;
    memset(&record, 0, sizeof(record));
    DWORD returned = 0;
    *answered = currentHostDeviceCalls()->control(device, IOCTL_DISK_GET_PARTITION_INFO_EX, nullptr, 0,
                                                  &record, sizeof(record), &returned);
    // A failed call and a short answer both return false, but *answered tells them apart.
    // readExtent falls back to the plain query only when the call itself failed.
    if (!*answered || returned < sizeof(record))
        return false;
    // The extent is written only on a full answer; otherwise the caller's values are left as they
    // were.
    extent->start = (uint64_t)record.StartingOffset.QuadPart;
    extent->length = (uint64_t)record.PartitionLength.QuadPart;
    return true;
}

bool queryExtent(HANDLE device, T_Extent* extent)
{
    PARTITION_INFORMATION record;
    memset(&record, 0, sizeof(record));
    DWORD returned = 0;
    if (!currentHostDeviceCalls()->control(device, IOCTL_DISK_GET_PARTITION_INFO, nullptr, 0, &record,
                                           sizeof(record), &returned) ||
        returned < sizeof(record))
        return false;
    extent->start = (uint64_t)record.StartingOffset.QuadPart;
    extent->length = (uint64_t)record.PartitionLength.QuadPart;
    return true;
}
