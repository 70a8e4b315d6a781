// IO_IPCStd.cpp -- FIFOs and sockets as empty files.
#include "linux/IO_IPCStd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "linux/StandardHostPaths.h"

// Makes a socket entry at hostPath; false with errno set. A longer path
// would be cut by the address and make the entry somewhere else.
static bool makeSocket(const char* hostPath)
{
    // A path must be within both the class's limit and sun_path. The memset then leaves sun_path
    // terminated, because length is below its size.
    struct sockaddr_un address;
    size_t length = strlen(hostPath);
    if (length > IO_IPCStd::kLongestSocketPath || length >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, hostPath, length);
    // The datagram socket is only a means to bind. Binding creates the entry, which stays on the
    // host after the descriptor is closed.
    int socketDescriptor = socket(AF_UNIX, SOCK_DGRAM, 0);
    if (socketDescriptor < 0)
        return false;
    bool bound = bind(socketDescriptor, (struct sockaddr*)&address, sizeof(address)) == 0;
    // errno is saved before close, which could change it.
    int cause = errno;
    ::close(socketDescriptor);
    errno = bound ? 0 : cause;
    return bound;
}

IO_IPCStd* IO_IPCStd::open(IO_Driver* driver, const char* path, unsigned mode, int kind,
                           const char* stream)
{
    struct stat64 status;
    bool missing;
    char* hostPath = hostEntryToOpen(driver, path, mode, stream, &status, &missing);
    if (hostPath == nullptr)
        return nullptr;
    int cause = 0;
    // An existing entry must be a FIFO or socket matching kind. Otherwise EINVAL, or
    // kIoNotSameType when the type differs.
    if (!missing) {
        if (kind != IO_DirEntry::kFileFifo && kind != IO_DirEntry::kFileSocket)
            cause = EINVAL;
        else if (kind == IO_DirEntry::kFileFifo ? !S_ISFIFO(status.st_mode)
                                                : !S_ISSOCK(status.st_mode))
            cause = kIoNotSameType;
    } else if (kind == IO_DirEntry::kFileFifo) {
        // A missing FIFO or socket is made at once, since there is no content to wait for.
        errno = 0;
        cause = mkfifo(hostPath, 0600) == 0 ? 0 : errno;
        // The modification is announced even when mkfifo failed.
        IO_Wrapper::notifyModification();
    } else if (kind == IO_DirEntry::kFileSocket) {
        cause = makeSocket(hostPath) ? 0 : errno;
        IO_Wrapper::notifyModification();
    } else {
        cause = EINVAL;
    }
    // The object keeps no path, because there is never anything to write back to the host.
    free(hostPath);
    if (cause != 0) {
        driver->errorCode = cause;
        return nullptr;
    }
    // Mode 2 places the file at its end, which is its start.
    return new IO_IPCStd(driver, mode);
}

IO_IPCStd::IO_IPCStd(IO_Driver* driver_, unsigned mode) : IO_File(driver_, mode)
{
}

// Reading always gives 0 bytes. An error is set only when the object is closed.
uint64_t IO_IPCStd::read(void* /*buffer*/, size_t /*length*/)
{
    driver->clearError();
    failIfClosed();
    return 0;
}

uint64_t IO_IPCStd::writeInPlace(const void* /*data*/, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    // The size is always 0, so any non-empty rewrite is past the end. A zero-length rewrite in a
    // valid mode succeeds with no error.
    if (openMode < kOpenRewrite || openMode > kOpenCreate)
        driver->errorCode = kIoInvalidOpenMode;
    else if (length > 0)
        driver->errorCode = kIoModifyAfterEnd;
    return 0;
}

uint64_t IO_IPCStd::write(const void* /*data*/, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    // Any non-empty write fails with kIoWriteAfterEnd. A zero-length write in a valid mode
    // succeeds.
    if (openMode < kOpenAppend || openMode > kOpenCreate)
        driver->errorCode = kIoInvalidOpenMode;
    else if (length > 0)
        driver->errorCode = kIoWriteAfterEnd;
    return 0;
}

bool IO_IPCStd::seek(uint64_t offset)
{
    driver->clearError();
    if (failIfClosed())
        return false;
    // Only offset 0, both the start and the end, can be reached.
    if (offset != 0) {
        driver->errorCode = kIoSeekAfterEnd;
        return false;
    }
    return true;
}

// Flush and truncate succeed even once closed: there is never anything to
// write back or to cut.
bool IO_IPCStd::flush()
{
    driver->clearError();
    return true;
}

bool IO_IPCStd::truncate()
{
    driver->clearError();
    return true;
}

uint64_t IO_IPCStd::getSize()
{
    driver->clearError();
    failIfClosed();
    return 0;
}

uint64_t IO_IPCStd::getPosition()
{
    // The position is always 0, and the call sets no error even once closed.
    return 0;
}

bool IO_IPCStd::close()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    // There is nothing to flush, so closing only marks the object closed. A second close fails
    // through failIfClosed.
    closed = true;
    return true;
}
