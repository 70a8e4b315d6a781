// IO_SymLinkStd.cpp -- symbolic links read and remade as small files.
#include "linux/IO_SymLinkStd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "linux/HostEntryReplace.h"
#include "linux/StandardHostPaths.h"

// Largest position a write may start at, and largest target length.
static const uint64_t kLastWritePosition = 0xfffffffd;
// write cuts any length that would end past kLargestTarget, so with position 0xfffffff0 a write of
// 32 bytes copies 14 and reports EFBIG.
static const uint64_t kLargestTarget = 0xfffffffe;

IO_SymLinkStd* IO_SymLinkStd::open(IO_Driver* driver, const char* path, unsigned mode,
                                   const char* stream)
{
    struct stat64 status;
    bool missing;
    char* hostPath = hostEntryToOpen(driver, path, mode, stream, &status, &missing);
    if (hostPath == nullptr)
        return nullptr;
    // Only a mode that creates the entry reports it missing: the object starts with an empty
    // target and inSync false, so flush or close must write the link.
    if (missing) {
        IO_Wrapper::notifyModification();
        return new IO_SymLinkStd(driver, mode, hostPath, duplicateString(""), false);
    }
    // Any other existing entry is refused; the host path is freed because no object takes it.
    if (!S_ISLNK(status.st_mode)) {
        driver->errorCode = kIoNotSameType;
        free(hostPath);
        return nullptr;
    }
    // One byte more than lstat promised, so a target that grew since shows.
    size_t length = (size_t)status.st_size;
    // readlink writes no terminator, so the spare byte holds the one set after the length check.
    char* target = (char*)allocMemory(length + 2);
    errno = 0;
    ssize_t got = readlink(hostPath, target, length + 1);
    if (got < 0 || (size_t)got != length) {
        // A link remade between the two calls; no errno tells it.
        driver->errorCode = got < 0 ? errno : EAGAIN;
        free(target);
        free(hostPath);
        return nullptr;
    }
    target[length] = '\0';
    // kOpenEmpty and kOpenCreate drop the target read, and the object is marked out of sync so
    // closing rewrites the link; other modes keep it as in sync.
    bool emptied = mode == kOpenEmpty || mode == kOpenCreate;
    if (emptied)
        target[0] = '\0';
    IO_SymLinkStd* link = new IO_SymLinkStd(driver, mode, hostPath, target, !emptied);
    // In mode 2 the position moves to the end; a failing seek leaves null.
    return static_cast<IO_SymLinkStd*>(
        placeForAppend(driver, link, mode, link->getSize()));
}

IO_SymLinkStd::IO_SymLinkStd(IO_Driver* driver_, unsigned mode, char* hostPath, char* target_,
                             bool inSync_)
    : IO_File(driver_, mode), position(0), path(hostPath), target(target_), inSync(inSync_)
{
}

// An object still open is closed first, so an unflushed change reaches the host before both blocks
// are freed.
IO_SymLinkStd::~IO_SymLinkStd()
{
    if (!closed)
        close();
    free(path);
    free(target);
}

uint64_t IO_SymLinkStd::read(void* buffer, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    // Bytes are counted from the position to the terminator: target "abc", position 1 and length
    // 10 give 2 bytes.
    size_t size = strlen(target);
    size_t count = position >= size ? 0 : size - (size_t)position;
    if (count > length)
        count = length;
    memcpy(buffer, target + position, count);
    position += count;
    return count;
}

// Callers keep position at or below strlen(target), so only the end can grow. With target "abcd",
// position 2 and data "xyz", the block grows to 6 bytes and reads "abxyz"; a shorter write
// overwrites in place and keeps the old terminator.
size_t IO_SymLinkStd::copyIn(const void* data, size_t length)
{
    const char* bytes = (const char*)data;
    const char* zero = (const char*)memchr(bytes, '\0', length);
    if (zero != nullptr) {
        length = (size_t)(zero - bytes);
        driver->errorCode = EXDEV;   // 18, "improper link"
    }
    size_t size = strlen(target);
    if (position + length > size) {
        target = (char*)reallocMemory(target, (size_t)position + length + 1);
        target[position + length] = '\0';
    }
    memcpy(target + position, bytes, length);
    position += length;
    // A write cut at a zero byte marks the target changed even when no byte was copied.
    if (length > 0 || zero != nullptr)
        inSync = false;
    return length;
}

uint64_t IO_SymLinkStd::writeInPlace(const void* data, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    // The range check relies on the order of the mode constants.
    if (openMode < kOpenRewrite || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    size_t size = strlen(target);
    // Comparing length with size - position avoids overflow: target "abc", position 2 and length 2
    // is refused.
    if (position > size || length > size - position) {
        driver->errorCode = kIoModifyAfterEnd;
        return 0;
    }
    return copyIn(data, length);
}

uint64_t IO_SymLinkStd::write(const void* data, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    if (openMode < kOpenAppend || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    if (position > kLastWritePosition) {
        driver->errorCode = EFBIG;
        return 0;
    }
    bool cut = length > kLargestTarget - position;
    if (cut)
        length = (size_t)(kLargestTarget - position);
    size_t copied = copyIn(data, length);
    // EFBIG is set only when copyIn reported no zero byte, so EXDEV wins.
    if (cut && driver->errorCode == 0)
        driver->errorCode = EFBIG;
    return copied;
}

bool IO_SymLinkStd::seek(uint64_t offset)
{
    driver->clearError();
    if (failIfClosed())
        return false;
    // The end itself is a valid position, where writes append.
    if (offset > strlen(target)) {
        driver->errorCode = kIoSeekAfterEnd;
        return false;
    }
    position = offset;
    return true;
}

bool IO_SymLinkStd::flush()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    if (path == nullptr || target[0] == '\0') {
        driver->errorCode = EXDEV;
        return false;
    }
    bool done = replaceWithSymLink(path, target);
    // errno is read at once, before the hook can change it; the hook runs whether or not the link
    // was remade.
    driver->errorCode = done ? 0 : errno;
    if (done)
        inSync = true;
    IO_Wrapper::notifyModification();
    return done;
}

bool IO_SymLinkStd::truncate()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    if (openMode < kOpenAppend || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return false;
    }
    // Only memory changes; the host link stays as it was until a flush.
    target[0] = '\0';
    position = 0;
    inSync = false;
    return true;
}

uint64_t IO_SymLinkStd::getSize()
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    return strlen(target);
}

uint64_t IO_SymLinkStd::getPosition()
{
    return position;
}

bool IO_SymLinkStd::close()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    // A failing flush leaves closed false, so the destructor tries again.
    if (!inSync && !flush())
        return false;
    closed = true;
    return true;
}
