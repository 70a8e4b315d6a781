// HostDeviceCalls.cpp -- the running system's device calls.
#include "linux/HostDeviceCalls.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "foundation/StringArray.h"

int HostDeviceCalls::openDevice(const char* path, int flags)
{
    // O_CLOEXEC closes the descriptor across exec, so a child program does not inherit the device.
    return open64(path, flags | O_CLOEXEC);
}

int HostDeviceCalls::control(int descriptor, unsigned long request, void* argument)
{
    return ioctl(descriptor, request, argument);
}

int HostDeviceCalls::syncDescriptor(int descriptor)
{
    return fsync(descriptor);
}

bool HostDeviceCalls::readAt(int descriptor, uint64_t offset, void* buffer, size_t length)
{
    // A short read counts as a failure, like -1. A negative descriptor fails without calling
    // pread64.
    return descriptor >= 0 && pread64(descriptor, buffer, length, (off64_t)offset) == (ssize_t)length;
}

bool HostDeviceCalls::linkStatus(const char* path, struct stat64* status)
{
    return lstat64(path, status) == 0;
}

bool HostDeviceCalls::pathExists(const char* path)
{
    return access(path, F_OK) == 0;
}

void HostDeviceCalls::expandPattern(const char* pattern, StringArray& matches)
{
    glob64_t found;
    // Without GLOB_NOCHECK, a pattern with no match appends nothing. globfree64 runs whether or
    // not glob64 succeeded.
    if (glob64(pattern, GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i)
            matches.add(found.gl_pathv[i]);
    }
    globfree64(&found);
}

static HostDeviceCalls systemDeviceCalls;
// deviceCalls is never null: it starts at the system's calls, and setHostDeviceCalls(nullptr) puts
// them back.
static HostDeviceCalls* deviceCalls = &systemDeviceCalls;

HostDeviceCalls* currentHostDeviceCalls() { return deviceCalls; }

HostDeviceCalls* setHostDeviceCalls(HostDeviceCalls* calls)
{
    // Returning the previous calls lets a test restore them when it ends. The installed object
    // stays owned by whoever passed it.
    HostDeviceCalls* previous = deviceCalls;
    deviceCalls = calls != nullptr ? calls : &systemDeviceCalls;
    return previous;
}
