// Ext2_FixedSize.h -- an open ext2 inode whose only content is its 60-byte
// i_block: the base of device nodes, FIFOs and sockets.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_FIXED_SIZE_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_FIXED_SIZE_H

#include <cstdint>

#include "filesystems/driver/Fichier_Driver.h"
#include "filesystems/ext2/Ext2Inode.h"

class Ext2_Driver;

// Content lives in the i_block copy, at most capacity bytes; the flush
// puts it back into the inode.
class Ext2_FixedSize : public Fichier_Driver
{
public:
    Ext2_FixedSize(Ext2_Driver* driver, unsigned openMode, const Ext2Inode& inode,
                   uint64_t capacity);

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t position) override;
    bool flush() override;
    bool truncate() override;
    uint64_t getSize() override;
    uint64_t getPosition() override;

    uint64_t inodeNumber;
    uint64_t capacity;
    uint64_t position;
    uint64_t size;
    unsigned char iBlock[kExt2InodeBlockSize];
};

#endif
