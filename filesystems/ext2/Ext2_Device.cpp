// Ext2_Device.cpp -- device nodes.
#include "filesystems/ext2/Ext2_Device.h"

#include "imaging/streams/LittleEndian.h"

Ext2_Device::Ext2_Device(Ext2_Driver* driver_, unsigned openMode_, const Ext2Inode& inode)
    : Ext2_FixedSize(driver_, openMode_, inode, 12)
{
    // Only word 0 decides: when it is zero, all 12 bytes given to the base as its maximum are
    // exposed.
    size = readLe32(iBlock) != 0 ? 2 : 12;
}
