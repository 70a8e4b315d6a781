// Ext2_IPC.cpp -- FIFOs and sockets.
#include "filesystems/ext2/Ext2_IPC.h"

Ext2_IPC::Ext2_IPC(Ext2_Driver* driver_, unsigned openMode_, const Ext2Inode& inode)
    : Ext2_FixedSize(driver_, openMode_, inode, 0)
{
}
