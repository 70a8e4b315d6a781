// DeviceLockHost.cpp -- the Linux locks: exclusive opens, fcntl locks and
// the mount test.
#include "host/DeviceLockHost.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "foundation/StringArray.h"
#include "imaging/supports/Support_Bloc.h"
#include "linux/DeviceDescriptor.h"
#include "linux/DeviceFamilies.h"
#include "linux/LinuxMessages.h"
#include "linux/MountTable.h"

// An fcntl lock over the whole device (start 0, length 0 = to the end).
static bool setWholeLock(int descriptor, short type)
{
    struct flock lock;
    memset(&lock, 0, sizeof(lock));
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return fcntl(descriptor, F_SETLK, &lock) == 0;
}

// Writes the kernel's buffered data of the device out and drops the
// buffers, so our reads see the disk and not a stale cache.
static void flushDevice(int descriptor)
{
    fsync(descriptor);
    ioctl(descriptor, BLKFLSBUF, 0);
}

static bool isDigitsOnly(const char* text)
{
    for (; *text != '\0'; ++text)
        if (!isdigit((unsigned char)*text))
            return false;
    return true;
}

// True when the host has mounted the device or its disk, or, for a disk,
// one of its partitions. Names are compared exactly, as the mount table
// writes them.
static bool isMountedByHost(const char* path)
{
    bool isPartition = false;
    char* disk = stripPartitionNumber(path, &isPartition);
    char* prefix = partitionDevicePrefix(disk);
    size_t prefixLength = prefix != nullptr ? strlen(prefix) : 0;
    StringArray mounted;
    listMountedDevices(mounted);
    bool found = false;
    for (size_t i = 0; i < mounted.getSize() && !found; ++i) {
        const char* device = mounted[i];
        if (device == nullptr)
            continue;
        if (strcmp(device, path) == 0 || strcmp(device, disk) == 0)
            found = true;
        else if (!isPartition && prefix != nullptr && strncmp(device, prefix, prefixLength) == 0 &&
                 isDigitsOnly(device + prefixLength))
            found = true;
    }
    free(prefix);
    free(disk);
    return found;
}

bool deviceLockKey(const char* path, T_DeviceLockKey* key)
{
    if (!isHostAbsolutePath(path))
        return false;
    *key = T_DeviceLockKey{ path, 0, true };
    return true;
}

const char* openDeviceLock(const T_DeviceLockKey& key, DeviceHandle* device, bool* flag, bool* readOnly)
{
    // O_EXCL on a block device fails with EBUSY while the kernel or another
    // program holds it (mounted, or opened exclusively).
    errno = 0;
    bool opensReadOnly = false;
    int handle = open(key.name, O_RDWR | O_EXCL);
    if (handle < 0) {
        handle = open(key.name, O_RDONLY | O_EXCL);
        opensReadOnly = true;
    }
    if (handle < 0) {
        // The kernel holds a device it has mounted exclusively, so the
        // mount test of checkLockedDevice is never reached for it: a busy
        // device that the mount table names is refused as mounted, which
        // tells the user what to undo. errno stays the open's.
        int error = errno;
        bool mounted = error == EBUSY && isMountedByHost(key.name);
        errno = error;
        if (mounted)
            return messageText(msgLockDeviceInUse);
        return messageText(error == EBUSY ? msgLockCannotLock : msgLockCannotReadDevice);
    }
    if (!setWholeLock(handle, opensReadOnly ? F_RDLCK : F_WRLCK)) {
        int error = errno;
        close(handle);
        errno = error;
        return messageText(msgLockCannotLock);
    }
    *device = deviceOfDescriptor(handle);
    *flag = false;
    *readOnly = opensReadOnly;
    return nullptr;
}

const char* checkLockedDevice(const T_DeviceLockKey& key, DeviceHandle device)
{
    if (isMountedByHost(key.name))
        return messageText(msgLockDeviceInUse);
    flushDevice(descriptorOf(device));
    return nullptr;
}

void closeDeviceLock(const T_DeviceLockKey& /*key*/, DeviceHandle device, bool /*flag*/)
{
    setWholeLock(descriptorOf(device), F_UNLCK);
    close(descriptorOf(device));
}

bool isLockedDevice(DeviceHandle held, DeviceHandle asked)
{
    return descriptorOf(held) == descriptorOf(asked);
}

const char* takeWholeDeviceLock(DeviceHandle device, bool shared, bool* locked, bool* flag)
{
    int descriptor = descriptorOf(device);
    *locked = false;
    *flag = false;
    if (descriptor < 0)
        return nullptr;
    errno = 0;
    if (!setWholeLock(descriptor, shared ? F_RDLCK : F_WRLCK))
        return messageText(msgLockCannotLock);
    *locked = true;
    flushDevice(descriptor);
    return nullptr;
}

// The kernel keeps one lock per descriptor: it stays, at the strength the
// remaining uses need, until the last goes.
void releaseWholeDeviceLock(DeviceHandle device, bool /*flag*/, bool othersHeld, bool othersWrite)
{
    setWholeLock(descriptorOf(device), !othersHeld ? F_UNLCK : othersWrite ? F_WRLCK : F_RDLCK);
}

DeviceHandle wholeDeviceLockKey(DeviceHandle device)
{
    return deviceOfDescriptor(descriptorOf(device));
}
