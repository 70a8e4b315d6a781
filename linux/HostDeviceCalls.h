// HostDeviceCalls.h -- the system calls with which the disk, floppy and
// device supports open a device node, ask it for its geometry and find
// the nodes of its partitions. Tests install calls of their own, so that
// no test ever reaches a disk of the machine.
#ifndef TARVELKIT_LINUX_HOST_DEVICE_CALLS_H
#define TARVELKIT_LINUX_HOST_DEVICE_CALLS_H

#include <sys/stat.h>
#include <cstddef>
#include <cstdint>

class StringArray;

// The base class answers with the running system; a test derives from it
// and overrides what it fakes.
class HostDeviceCalls
{
public:
    virtual ~HostDeviceCalls() {}
    // open64 with flags (O_CLOEXEC is added); a descriptor or -1.
    virtual int openDevice(const char* path, int flags);
    // ioctl; its result (-1 on failure).
    virtual int control(int descriptor, unsigned long request, void* argument);
    // fsync; its result (-1 on failure).
    virtual int syncDescriptor(int descriptor);
    // pread64 of length bytes at offset; true when all of them came.
    virtual bool readAt(int descriptor, uint64_t offset, void* buffer, size_t length);
    // lstat64: links are not followed. False when the call fails.
    virtual bool linkStatus(const char* path, struct stat64* status);
    // access(path, F_OK) answers 0.
    virtual bool pathExists(const char* path);
    // Appends the paths that glob64 gives for pattern (no sorting, no
    // escapes), in glob's order.
    virtual void expandPattern(const char* pattern, StringArray& matches);
};

// The calls in use: the running system unless a test installed others.
HostDeviceCalls* currentHostDeviceCalls();

// Installs calls (null: the running system); returns the previous ones.
HostDeviceCalls* setHostDeviceCalls(HostDeviceCalls* calls);

#endif
