// IO_FileStd.cpp -- reads and writes of Windows host files.
#include "windows/host/IO_FileStd.h"

#include <cerrno>
#include <cstdlib>

#include "foundation/Allocation.h"
#include "imaging/io/IO_Standard.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "windows/devices/DeviceIO.h"
#include "windows/devices/LastErrorMapping.h"
#include "windows/host/StandardHostPaths.h"

// Append and create modes start with a write as the last operation. The block size falls back to
// 512, so 4096 is kept while 0 or 1000 becomes 512.
IO_FileStd::IO_FileStd(IO_Standard* driver_, const char* name_, unsigned mode, HANDLE handle_,
                       uint64_t size, uint32_t blockSize_)
    : IO_File(driver_, mode), cachedSize(size), position(0),
      name(name_ != nullptr ? duplicateString(name_) : nullptr), handle(handle_),
      lastOperation(operationOfMode(mode)),
      blockSize(blockSize_ != 0 && blockSize_ % 512 == 0 ? blockSize_ : 512), lostWrites(0)
{
}

IO_FileStd::~IO_FileStd()
{
    free(name);
    // close sets handle to INVALID_HANDLE_VALUE, so a file that was closed, or whose close failed,
    // is never closed again here.
    if (!closed && handle != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(handle);
        CloseHandle(handle);
    }
}

bool IO_FileStd::refuseMode(unsigned lowest)
{
    // The modes are ordered: a mode passes from lowest up to kOpenCreate. write needs kOpenAppend
    // or above and writeInPlace needs kOpenRewrite or above, so a read-only file is refused by
    // both.
    if (openMode >= lowest && openMode <= kOpenCreate)
        return false;
    driver->errorCode = kIoInvalidOpenMode;
    return true;
}

// Any other mode gives its own value as the last operation.
int IO_FileStd::operationOfMode(unsigned mode)
{
    return mode == kOpenAppend || mode == kOpenCreate ? kLastWrite : (int)mode;
}

int IO_FileStd::transfer(void* buffer, size_t length, bool writing, size_t* moved)
{
    *moved = 0;
    size_t piece = length;
    // With a 4096-byte block and position 5000, 904 bytes are already into the block, so a
    // 10000-byte transfer moves 3192 bytes first and then the remaining 6808 in one more call. A
    // transfer that fits before the boundary moves in a single call.
    uint64_t intoBlock = position % blockSize;
    if (intoBlock != 0 && blockSize - intoBlock < length)
        piece = (size_t)(blockSize - intoBlock);
    while (*moved < length) {
        size_t count = 0;
        char* at = (char*)buffer + *moved;
        SetLastError(0);
        bool ok = writing ? writeAll(handle, piece, at, &count) : readAll(handle, piece, at, &count);
        // The position advances by what moved even when the call fails, so it stays in step with
        // the handle.
        position += count;
        *moved += count;
        // A short read at the end of the file leaves the last error 0.
        if (!ok || count < piece)
            return errnoFromLastError(EIO);
        piece = length - *moved;
    }
    return 0;
}

uint64_t IO_FileStd::read(void* buffer, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    size_t moved = 0;
    // The bytes that moved are returned even when errorCode is set.
    driver->errorCode = transfer(buffer, length, false, &moved);
    lastOperation = kLastRead;
    return moved;
}

uint64_t IO_FileStd::writeInPlace(const void* data, size_t length)
{
    driver->clearError();
    if (failIfClosed() || refuseMode(kOpenRewrite))
        return 0;
    // The size is read from the file only when the previous operation was not a rewrite, so a run
    // of in-place writes asks for it once; appends may have grown the file in between.
    if (lastOperation != kLastRewrite) {
        uint64_t size = getSize();
        if (driver->errorCode != 0)
            return 0;
        cachedSize = size;
    }
    size_t moved = 0;
    // Written so the sum cannot overflow: with a size of 100 at position 90, 10 bytes pass and 11
    // are refused, and a write at position 100 is refused even when it is empty.
    if (position >= cachedSize || length > cachedSize - position) {
        driver->errorCode = kIoModifyAfterEnd;
    } else {
        driver->errorCode = transfer(const_cast<void*>(data), length, true, &moved);
        lastOperation = kLastRewrite;
        // Only the first failure is kept, so later flushes and the close report it.
        if (driver->errorCode != 0 && lostWrites == 0)
            lostWrites = driver->errorCode;
    }
    // Modification is announced even when the write was refused.
    IO_Wrapper::notifyModification();
    return moved;
}

uint64_t IO_FileStd::write(const void* data, size_t length)
{
    driver->clearError();
    if (failIfClosed() || refuseMode(kOpenAppend))
        return 0;
    size_t moved = 0;
    int cause = transfer(const_cast<void*>(data), length, true, &moved);
    lastOperation = kLastWrite;
    // A full disk may show as a short write that leaves no last error.
    driver->errorCode = moved < length && cause == 0 ? ENOSPC : cause;
    if (driver->errorCode != 0 && lostWrites == 0)
        lostWrites = driver->errorCode;
    IO_Wrapper::notifyModification();
    return moved;
}

bool IO_FileStd::seek(uint64_t offset)
{
    driver->clearError();
    if (failIfClosed())
        return false;
    uint64_t size = getSize();
    if (driver->errorCode != 0)
        return false;
    // Seeking to exactly the size is allowed, which is how append mode reaches the end.
    if (offset > size) {
        driver->errorCode = kIoSeekAfterEnd;
        return false;
    }
    driver->clearError();
    // SetFilePointer takes the low 32 bits as its distance and the high part through &high, which
    // then holds the high part reached: offset 0x100000010 goes in as high 1 and low 0x10. Because
    // a low part that looks like the failure value can be a real position, success is judged by a
    // clear last error together with the position reached.
    LONG high = (LONG)(offset >> 32);
    DWORD low = SetFilePointer(handle, (LONG)(uint32_t)offset, &high, FILE_BEGIN);
    uint64_t reached = (uint64_t)(uint32_t)high << 32 | low;
    if (GetLastError() == 0 && reached == offset) {
        position = offset;
        return true;
    }
    int cause = errnoFromLastError(EFBIG);
    driver->errorCode = cause != 0 ? cause : EFBIG;
    // After a failure the handle is moved back to the program's position so the two stay in step.
    LONG oldHigh = (LONG)(position >> 32);
    SetFilePointer(handle, (LONG)(uint32_t)position, &oldHigh, FILE_BEGIN);
    return false;
}

bool IO_FileStd::flush()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    // A failed flush on a file open for writing is counted as lost data; a flush that succeeds
    // still fails when an earlier write was lost.
    bool done = FlushFileBuffers(handle) != 0;
    if (!done) {
        int cause = errnoFromLastError(EBADF);
        driver->errorCode = cause != 0 ? cause : EBADF;
        if (openMode != kOpenRead && lostWrites == 0)
            lostWrites = driver->errorCode;
    } else if (lostWrites != 0) {
        driver->errorCode = lostWrites;
        done = false;
    }
    IO_Wrapper::notifyModification();
    return done;
}

bool IO_FileStd::truncate()
{
    driver->clearError();
    if (failIfClosed() || refuseMode(kOpenAppend))
        return false;
    // Seeking to 0 and then setting the end there is why the size only ever becomes 0.
    if (!seek(0))
        return false;
    driver->clearError();
    bool done = SetEndOfFile(handle) != 0;
    if (done) {
        position = 0;
        cachedSize = 0;
    } else {
        int cause = errnoFromLastError(EBADF);
        driver->errorCode = cause != 0 ? cause : EBADF;
    }
    IO_Wrapper::notifyModification();
    return done;
}

uint64_t IO_FileStd::getSize()
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    SetLastError(0);
    DWORD high = 0;
    DWORD low = GetFileSize(handle, &high);
    // INVALID_FILE_SIZE can be the real low part of a file of 4 GiB or more, so it counts as a
    // failure only when the cleared last error was set.
    if (low == INVALID_FILE_SIZE && GetLastError() != 0) {
        int cause = errnoFromLastError(EBADF);
        errno = cause;
        driver->errorCode = cause;
        return 0;
    }
    return (uint64_t)high << 32 | low;
}

uint64_t IO_FileStd::getPosition()
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    return position;
}

bool IO_FileStd::selectStream(const char* streamName)
{
    driver->clearError();
    if (failIfClosed())
        return false;
    IO_Standard* host = static_cast<IO_Standard*>(driver);
    // The new stream is opened first; the old handle is flushed and closed only once that
    // succeeds.
    HANDLE opened = openHostFile(host, name, openMode, streamName);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    FlushFileBuffers(handle);
    CloseHandle(handle);
    handle = opened;
    lastOperation = operationOfMode(openMode);
    // Size and position now describe the new stream; append mode then seeks to its end.
    cachedSize = getSize();
    position = 0;
    bool done = openMode != kOpenAppend || seek(cachedSize);
    if (done)
        driver->clearError();
    // These modes emptied or created the stream when it was opened.
    if (openMode == kOpenEmpty || openMode == kOpenCreate)
        IO_Wrapper::notifyModification();
    return done;
}

// The handle is forgotten whatever CloseHandle answers: a handle that
// failed to close is no longer ours, and the destructor must not close
// whatever the system hands out under that value next. A written file
// whose buffers could not be flushed is closed too, but the close fails:
// its data may not be on the medium. A read-only handle refuses the flush
// and has nothing to flush.
bool IO_FileStd::close()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    int flushCause = 0;
    // A read-only handle skips the flush.
    if (openMode != kOpenRead && FlushFileBuffers(handle) == 0) {
        flushCause = errnoFromLastError(EIO);
        if (flushCause == 0)
            flushCause = EIO;
    }
    // A flush that succeeded still leaves the close failing when an earlier write was lost.
    if (flushCause == 0)
        flushCause = lostWrites;
    driver->clearError();
    bool done = CloseHandle(handle) != 0;
    handle = INVALID_HANDLE_VALUE;
    if (done) {
        closed = true;
        driver->clearError();
    } else {
        int cause = errnoFromLastError(EBADF);
        driver->errorCode = cause != 0 ? cause : EBADF;
    }
    // The handle closed, but the data may not be on the medium: the close reports the flush's
    // errno.
    if (done && flushCause != 0) {
        driver->errorCode = flushCause;
        done = false;
    }
    IO_Wrapper::notifyModification();
    return done;
}
