// Ext2_Device.h -- an open device node of an ext2 volume: its device
// number in i_block.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_DEVICE_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_DEVICE_H

#include "filesystems/ext2/Ext2_FixedSize.h"

// 12 bytes at most; 2 when word 0 holds the old 16-bit device number.
class Ext2_Device : public Ext2_FixedSize
{
public:
    Ext2_Device(Ext2_Driver* driver, unsigned openMode, const Ext2Inode& inode);
};

#endif
