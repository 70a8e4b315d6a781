// Ext2_DriverCreateParam.h -- what a stream that restored part of an ext2
// volume tells the driver it creates: how many group descriptors to trust.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_DRIVER_CREATE_PARAM_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_DRIVER_CREATE_PARAM_H

#include "imaging/io/IO_DriverCreateParam.h"

// 0 trusts every group. A count N skips the superblock checksum, verifies
// only the first N descriptors and zeroes the others in memory.
class Ext2_DriverCreateParam : public IO_DriverCreateParam
{
public:
    explicit Ext2_DriverCreateParam(int trustedDescriptors) : descriptorCount(trustedDescriptors) {}

    int descriptorCount;
};

#endif
