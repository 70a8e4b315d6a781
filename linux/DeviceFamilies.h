// DeviceFamilies.h -- how each Linux device family names the partitions of
// a disk: the device locks use it to find the partitions of a disk.
#ifndef TARVELKIT_LINUX_DEVICE_FAMILIES_H
#define TARVELKIT_LINUX_DEVICE_FAMILIES_H

// The text that the partition numbers of a disk follow: the disk path and
// its family's partition suffix (/dev/sda -> /dev/sda, /dev/md_d0 ->
// /dev/md_d0p). Owned by the caller.
char* partitionDevicePrefix(const char* diskPath);

// The disk path of a partition path. *isPartition tells whether a number
// was removed; a path that is not a partition comes back unchanged
// (/dev/sda12 -> /dev/sda true; /dev/md0 -> /dev/md0 false). Owned by the
// caller.
char* stripPartitionNumber(const char* devicePath, bool* isPartition);

#endif
