// Ext2_SymLink.h -- an open symbolic link of an ext2/3/4 volume: a fast
// link kept in i_block up to 59 bytes, else a block (or inline) link.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_SYM_LINK_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_SYM_LINK_H

#include "filesystems/ext2/Ext2_File.h"

// A block link is written with a terminating 0 byte that its size does
// not count; a link holds at most block size - 1 bytes.
class Ext2_SymLink : public Ext2_File
{
public:
    Ext2_SymLink(Ext2_Driver* driver, unsigned openMode, uint64_t size, BlockList* blocks,
                 const Ext2Inode& inode, Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes,
                 bool* failed);

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool truncate() override;

    bool fastLink;

private:
    uint64_t growFastLink(const unsigned char* data, size_t length);
    uint64_t writeTerminated(const unsigned char* data, size_t length);
};

#endif
