// PartitionDeviceNames.h -- the names the system gives the partitions of a
// disk, found for the disk support, which hands them to its partitions
// or keeps them as its own.
#ifndef TARVELKIT_HOST_PARTITION_DEVICE_NAMES_H
#define TARVELKIT_HOST_PARTITION_DEVICE_NAMES_H

#include <cstddef>
#include <cstdint>

// What the search asks of the disk and tells it. A system names
// partitions by number (a device node per partition) or by extent (a
// device whose place on the disk it reports).
class PartitionNameSink
{
public:
    virtual ~PartitionNameSink() {}
    // The partitions to name, none when the names go to the disk itself.
    virtual bool namesPartitions() const = 0;
    virtual size_t partitionCount() const = 0;
    virtual unsigned partitionNumber(size_t index) const = 0;
    // True when path is one of the disk's own names already.
    virtual bool isDiskName(const char* path) const = 0;

    // The device node of partition index.
    virtual void namePartition(size_t index, const char* name) = 0;
    // A device node of one of the disk's partitions, as a name of the disk
    // that the disk did not open itself.
    virtual void nameDisk(const char* name) = 0;
    // A device on the disk, open while the call lasts, with its extent in
    // bytes when the system reports one.
    virtual void nameExtent(const char* name, bool extentKnown, uint64_t startBytes, uint64_t lengthBytes) = 0;
};

// Finds the names of the partitions of disk diskNumber (counted from 0)
// and tells them to sink. Nothing where the system gives none.
void findPartitionDeviceNames(uint8_t diskNumber, PartitionNameSink* sink);

#endif
