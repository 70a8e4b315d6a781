// IO_FileStd.cpp -- reads and writes of regular host files.
#include "linux/IO_FileStd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "linux/DeviceIO.h"

IO_FileStd::IO_FileStd(IO_Driver* driver_, unsigned mode, const char* name_, int descriptor_,
                       uint64_t size, uint32_t blockSize_)
    : IO_File(driver_, mode), descriptor(descriptor_), position(0), knownSize(size),
      name(duplicateString(name_)), lastOperation((int)mode),
      blockSize(blockSize_ != 0 && blockSize_ % 512 == 0 ? blockSize_ : 512),
      emptiedAtOpen(false), lostWrites(0)
{
    if (mode == kOpenAppend || mode == kOpenCreate)
        lastOperation = kLastWrite;
}

IO_FileStd::~IO_FileStd()
{
    free(name);
    if (descriptor >= 0)
        ::close(descriptor);
}

int IO_FileStd::noteLostWrite(int code)
{
    if (code != 0 && lostWrites == 0 && openMode != kOpenRead)
        lostWrites = code;
    return code;
}

int IO_FileStd::syncResult()
{
    errno = 0;
    if (fsync(descriptor) == 0)
        return 0;
    return noteLostWrite(errno != 0 ? errno : EIO);
}

bool IO_FileStd::syncDescriptor()
{
    int code = syncResult();
    if (code == 0) {
        errno = 0;
        if (lseek64(descriptor, 0, SEEK_CUR) >= 0)
            return true;
        code = errno;
    }
    driver->errorCode = code;
    return false;
}

bool IO_FileStd::transfer(void* buffer, size_t length, bool writing, size_t* moved)
{
    *moved = 0;
    size_t piece = length;
    uint64_t intoBlock = position % blockSize;
    if (intoBlock != 0 && blockSize - intoBlock < length)
        piece = (size_t)(blockSize - intoBlock);
    while (true) {
        size_t count = 0;
        char* at = (char*)buffer + *moved;
        bool ok = writing ? writeAll(descriptor, piece, at, &count)
                          : readAll(descriptor, piece, at, &count);
        position += count;
        *moved += count;
        if (!ok || count < piece || *moved == length)
            return ok;
        piece = length - *moved;
    }
}

uint64_t IO_FileStd::read(void* buffer, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    if (lastOperation != kLastRead && !syncDescriptor())
        return 0;
    size_t moved = 0;
    transfer(buffer, length, false, &moved);
    lastOperation = kLastRead;
    driver->errorCode = errno;
    return moved;
}

uint64_t IO_FileStd::writeInPlace(const void* data, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    if (openMode < kOpenRewrite || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    if (lastOperation != kLastRewrite) {
        uint64_t size = getSize();
        if (driver->errorCode != 0)
            return 0;
        knownSize = size;
    }
    if (position >= knownSize || length > knownSize - position) {
        driver->errorCode = kIoModifyAfterEnd;
        return 0;
    }
    size_t moved = 0;
    emptiedAtOpen = false;
    transfer(const_cast<void*>(data), length, true, &moved);
    driver->errorCode = moved < length && errno == 0 ? ENOSPC : errno;
    if (moved < length)
        noteLostWrite(driver->errorCode);
    lastOperation = kLastRewrite;
    IO_Wrapper::notifyModification();
    return moved;
}

uint64_t IO_FileStd::write(const void* data, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    if (openMode < kOpenAppend || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    if (lastOperation != kLastWrite && !syncDescriptor())
        return 0;
    size_t moved = 0;
    emptiedAtOpen = false;
    transfer(const_cast<void*>(data), length, true, &moved);
    lastOperation = kLastWrite;
    // A full disk may show as a short write that sets no errno.
    driver->errorCode = moved < length && errno == 0 ? ENOSPC : errno;
    if (moved < length)
        noteLostWrite(driver->errorCode);
    IO_Wrapper::notifyModification();
    return moved;
}

bool IO_FileStd::seek(uint64_t offset)
{
    driver->clearError();
    if (failIfClosed())
        return false;
    // The size as the descriptor sees it: a seek per transfer must not
    // push the disk's cache out each time, and lost writes still show at
    // the next read, getSize or flush.
    uint64_t size = descriptorSize(false);
    if (driver->errorCode != 0)
        return false;
    if (offset > size) {
        driver->errorCode = kIoSeekAfterEnd;
        return false;
    }
    errno = 0;
    off64_t at = lseek64(descriptor, (off64_t)offset, SEEK_SET);
    if (at < 0 || (uint64_t)at != offset) {
        driver->errorCode = errno != 0 ? errno : EIO;
        lseek64(descriptor, (off64_t)position, SEEK_SET);
        return false;
    }
    position = offset;
    return true;
}

bool IO_FileStd::flush()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    syncResult();
    driver->errorCode = lostWrites;
    IO_Wrapper::notifyModification();
    return lostWrites == 0;
}

bool IO_FileStd::truncate()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    if (openMode < kOpenAppend || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return false;
    }
    // A file emptied by its open is still empty unless another writer
    // came by: one status instead of the seek and the truncation, which
    // count when many small files are copied out.
    struct stat64 status;
    if (emptiedAtOpen && position == 0 && fstat64(descriptor, &status) == 0
        && status.st_size == 0) {
        knownSize = 0;
        IO_Wrapper::notifyModification();
        return true;
    }
    if (!seek(0))
        return false;
    errno = 0;
    bool done = ftruncate64(descriptor, 0) == 0;
    driver->errorCode = errno;
    if (done) {
        position = 0;
        knownSize = 0;
    }
    IO_Wrapper::notifyModification();
    return done;
}

uint64_t IO_FileStd::getSize()
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    return descriptorSize(true);
}

uint64_t IO_FileStd::descriptorSize(bool synced)
{
    // The C streams first: the log may be this very file.
    if (fflush(nullptr) != 0) {
        driver->errorCode = errno;
        return 0;
    }
    // A lost write shows here, whatever the errno of a file written to:
    // Linux tells it once. Read only, the file has nothing to lose, and
    // other refusals of the sync say nothing of its size.
    if (synced) {
        int code = syncResult();
        if (code != 0 && (openMode != kOpenRead || code == EIO)) {
            driver->errorCode = code;
            return 0;
        }
    }
    errno = 0;
    struct stat64 status;
    if (lseek64(descriptor, 0, SEEK_CUR) < 0 || fstat64(descriptor, &status) != 0) {
        driver->errorCode = errno;
        return 0;
    }
    driver->errorCode = 0;
    return (uint64_t)status.st_size;
}

uint64_t IO_FileStd::getPosition()
{
    return position;
}

// Linux releases the descriptor even when close fails, and the number may
// be handed to the next open at once: it is forgotten in every case, so
// the destructor can never close another file's descriptor.
bool IO_FileStd::close()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    errno = 0;
    bool done = ::close(descriptor) == 0;
    driver->errorCode = done ? 0 : errno != 0 ? errno : EIO;
    // A write lost before, even one a flush already reported, still makes
    // the file's end a failure.
    if (done && lostWrites != 0) {
        driver->errorCode = lostWrites;
        done = false;
    }
    descriptor = -1;
    closed = true;
    IO_Wrapper::notifyModification();
    return done;
}
