// Ext2InodeContent.cpp -- content kept in memory by ext2 file objects.
#include "filesystems/ext2/Ext2InodeContent.h"

#include <cstring>

#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Fichier_Driver.h"
#include "imaging/io/IoCodes.h"

uint64_t readInodeContent(Fichier_Driver* file, const unsigned char* bytes, uint64_t size,
                          uint64_t& position, void* buffer, size_t length)
{
    Driver* driver = file->getDriver();
    if (file->closed) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    driver->clearError();
    // Reading at exactly the end returns 0 with no error, and only a position past the end is
    // refused. For example, size 10, position 7 and length 5 copy 3 bytes.
    if (position > size) {
        driver->errorCode = kIoReadAfterEnd;
        return 0;
    }
    uint64_t count = size - position < length ? size - position : length;
    memcpy(buffer, bytes + position, count);
    position += count;
    return count;
}

uint64_t rewriteInodeContent(Fichier_Driver* file, unsigned char* bytes, uint64_t size,
                             uint64_t& position, const void* data, size_t length)
{
    Driver* driver = file->getDriver();
    driver->clearError();
    // This path only overwrites bytes that already exist and never grows the content; it accepts
    // only the open modes from kOpenRewrite through kOpenCreate.
    if (file->closed || file->openMode < kOpenRewrite || file->openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    if (driver->readOnly) {
        driver->errorCode = kDriverReadOnly;
        return 0;
    }
    // The test is written as length > size - position so that position + length can never
    // overflow; a write that reaches past the end is refused as a whole.
    if (position > size || length > size - position) {
        driver->errorCode = kIoModifyAfterEnd;
        return 0;
    }
    memcpy(bytes + position, data, length);
    position += length;
    // A successful write marks the file's entry dirty, since the content lives in memory.
    file->entryDirty = true;
    return length;
}
