// Ext2_FixedSize.cpp -- content kept in an inode's i_block.
#include "filesystems/ext2/Ext2_FixedSize.h"

#include <cerrno>
#include <cstring>

#include "filesystems/driver/Driver.h"
#include "filesystems/ext2/Ext2InodeContent.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "imaging/io/IoCodes.h"

// The size starts equal to the capacity, so every byte of the i_block copy up to capacity counts
// as content from the start, and position starts at 0.
Ext2_FixedSize::Ext2_FixedSize(Ext2_Driver* driver_, unsigned openMode_, const Ext2Inode& inode,
                               uint64_t capacity_)
    : Fichier_Driver(driver_, openMode_), inodeNumber(inode.number), capacity(capacity_),
      position(0), size(capacity_)
{
    // The object works on its own copy of the inode's i_block; nothing reaches the inode until
    // flush copies it back into a freshly read inode.
    memcpy(iBlock, inode.getBlock(), kExt2InodeBlockSize);
}

uint64_t Ext2_FixedSize::read(void* buffer, size_t length)
{
    return readInodeContent(this, iBlock, size, position, buffer, length);
}

uint64_t Ext2_FixedSize::writeInPlace(const void* data, size_t length)
{
    return rewriteInodeContent(this, iBlock, size, position, data, length);
}

uint64_t Ext2_FixedSize::write(const void* data, size_t length)
{
    driver->clearError();
    // Writes need an open object whose open mode lies in the range from append to create.
    if (closed || openMode < kOpenAppend || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    // A write that ends within the current size goes to writeInPlace before the read-only test;
    // checking position <= size first keeps size - position from wrapping.
    if (position <= size && length <= size - position)
        return writeInPlace(data, length);
    if (getDriver()->readOnly) {
        driver->errorCode = kDriverReadOnly;
        return 0;
    }
    // Content cannot grow past capacity. A write that would cross it is cut to the bytes that
    // still fit, returns that count and leaves EFBIG as the error. Example: capacity 60, position
    // 50, length 20 gives count 10 and position 60.
    if (position >= capacity) {
        driver->errorCode = EFBIG;
        return 0;
    }
    uint64_t count = length;
    bool cut = false;
    if (count > capacity - position) {
        count = capacity - position;
        cut = true;
    }
    getDriver()->startModification();
    memcpy(iBlock + position, data, count);
    position += count;
    if (position > size)
        size = position;
    // entryDirty tells flush that the inode must be rewritten.
    entryDirty = true;
    if (cut)
        driver->errorCode = EFBIG;
    return count;
}

bool Ext2_FixedSize::seek(uint64_t newPosition)
{
    if (failIfClosed())
        return false;
    if (newPosition > size) {
        driver->errorCode = kIoSeekAfterEnd;
        return false;
    }
    driver->clearError();
    position = newPosition;
    return true;
}

bool Ext2_FixedSize::truncate()
{
    driver->clearError();
    if (closed || openMode < kOpenAppend || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return false;
    }
    if (getDriver()->readOnly) {
        driver->errorCode = kDriverReadOnly;
        return false;
    }
    getDriver()->startModification();
    size = 0;
    position = 0;
    // Truncate clears the whole i_block copy, not only the size, so flush writes zeros into the
    // inode.
    memset(iBlock, 0, kExt2InodeBlockSize);
    entryDirty = true;
    return true;
}

bool Ext2_FixedSize::flush()
{
    if (!Fichier_Driver::flush())
        return false;
    if (!entryDirty)
        return true;
    Ext2_Driver* d = static_cast<Ext2_Driver*>(getDriver());
    // The dirty flag is cleared before the inode is written, so a failed write leaves it clear and
    // a later flush returns true at once; the failure is left to the driver's modified mark.
    entryDirty = false;
    d->startModification();
    Ext2Inode* inode = d->readInode(inodeNumber);
    bool ok = inode != nullptr;
    if (ok) {
        memcpy(inode->getBlock(), iBlock, kExt2InodeBlockSize);
        inode->touchModified();
        ok = d->writeInode(*inode);
        delete inode;
    }
    if (!ok)
        d->markModified();
    return ok;
}

uint64_t Ext2_FixedSize::getSize()
{
    if (failIfClosed())
        return 0;
    driver->clearError();
    return size;
}

uint64_t Ext2_FixedSize::getPosition()
{
    if (failIfClosed())
        return 0;
    driver->clearError();
    return position;
}
