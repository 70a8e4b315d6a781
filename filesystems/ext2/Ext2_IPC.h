// Ext2_IPC.h -- an open FIFO or socket of an ext2 volume: no content.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_IPC_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_IPC_H

#include "filesystems/ext2/Ext2_FixedSize.h"

class Ext2_IPC : public Ext2_FixedSize
{
public:
    Ext2_IPC(Ext2_Driver* driver, unsigned openMode, const Ext2Inode& inode);
};

#endif
