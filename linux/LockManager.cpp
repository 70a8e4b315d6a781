// LockManager.cpp -- exclusive opens, fcntl locks and the mount test.
#include "host/LockManager.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"
#include "imaging/supports/Support_Bloc.h"
#include "linux/DeviceDescriptor.h"
#include "linux/DeviceFamilies.h"
#include "linux/LinuxMessages.h"
#include "linux/LockRecords.h"
#include "linux/MountTable.h"

static BasicArray<LockManager::T_LogicalLock, LockManager::T_LogicalLock const> logicalLocks;
static BasicArray<LockManager::T_PhysicalLock, LockManager::T_PhysicalLock const> physicalLocks;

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

const char* LockManager::lockDevice(const char* path, DeviceHandle* descriptor, bool* flag, bool* readOnly)
{
    *descriptor = noDeviceHandle();
    *flag = false;
    *readOnly = false;
    size_t index = findLogicalLock(path);
    if (index < logicalLocks.getSize()) {
        T_LogicalLock& lock = logicalLocks[index];
        ++lock.useCount;
        *descriptor = deviceOfDescriptor(lock.descriptor);
        *flag = lock.flag;
        *readOnly = lock.readOnly;
        return nullptr;
    }
    if (!isHostAbsolutePath(path))
        return nullptr;               // a mount path of ours: nothing to lock

    // O_EXCL on a block device fails with EBUSY while the kernel or another
    // program holds it (mounted, or opened exclusively).
    errno = 0;
    bool opensReadOnly = false;
    int handle = open(path, O_RDWR | O_EXCL);
    if (handle < 0) {
        handle = open(path, O_RDONLY | O_EXCL);
        opensReadOnly = true;
    }
    if (handle < 0)
        return messageText(errno == EBUSY ? msgLockCannotLock : msgLockCannotReadDevice);
    if (!setWholeLock(handle, opensReadOnly ? F_RDLCK : F_WRLCK)) {
        int error = errno;
        close(handle);
        errno = error;
        return messageText(msgLockCannotLock);
    }
    T_LogicalLock lock = { 1, handle, false, opensReadOnly, duplicateString(path) };
    logicalLocks.add(lock);

    if (isMountedByHost(path)) {
        unlockDeviceByFd(deviceOfDescriptor(handle));
        return messageText(msgLockDeviceInUse);
    }
    flushDevice(handle);
    *descriptor = deviceOfDescriptor(handle);
    *readOnly = opensReadOnly;
    return nullptr;
}

void LockManager::unlockDevice(const char* path)
{
    releaseLogicalLock(findLogicalLock(path));
}

void LockManager::unlockDeviceByFd(DeviceHandle descriptor)
{
    releaseLogicalLock(findLogicalLockByFd(descriptor));
}

void LockManager::releaseLogicalLock(size_t index)
{
    if (index >= logicalLocks.getSize())
        return;
    T_LogicalLock& lock = logicalLocks[index];
    if (--lock.useCount > 0)
        return;
    setWholeLock(lock.descriptor, F_UNLCK);
    close(lock.descriptor);
    free(lock.path);
    logicalLocks.remove(index);
}

size_t LockManager::findLogicalLock(const char* path)
{
    size_t count = logicalLocks.getSize();
    if (path == nullptr || path[0] == '\0')
        return count;
    for (size_t i = 0; i < count; ++i)
        if (strcmp(logicalLocks[i].path, path) == 0)
            return i;
    return count;
}

size_t LockManager::findLogicalLockByFd(DeviceHandle device)
{
    int descriptor = descriptorOf(device);
    size_t count = logicalLocks.getSize();
    for (size_t i = 0; i < count; ++i)
        if (logicalLocks[i].descriptor == descriptor)
            return i;
    return count;
}

DeviceHandle LockManager::logicalLockHandle(const char* path)
{
    size_t index = findLogicalLock(path);
    return deviceOfDescriptor(index < logicalLocks.getSize() ? logicalLocks[index].descriptor : -1);
}

const char* LockManager::takePhysicalLock(DeviceHandle device, bool shared)
{
    int descriptor = descriptorOf(device);
    size_t index = findPhysicalLock(device);
    if (index < physicalLocks.getSize()) {
        // A write lock held covers any later request; a write lock asked
        // over a read lock must be taken from the kernel.
        T_PhysicalLock& lock = physicalLocks[index];
        if (shared || !lock.readOnly) {
            ++lock.useCount;
            return nullptr;
        }
    }
    if (descriptor < 0)
        return nullptr;
    errno = 0;
    if (!setWholeLock(descriptor, shared ? F_RDLCK : F_WRLCK))
        return messageText(msgLockCannotLock);
    T_PhysicalLock lock = { 1, false, shared, descriptor };
    physicalLocks.add(lock);
    flushDevice(descriptor);
    return nullptr;
}

void LockManager::releasePhysicalLock(DeviceHandle device)
{
    int descriptor = descriptorOf(device);
    size_t index = findPhysicalLock(device);
    if (index >= physicalLocks.getSize())
        return;
    T_PhysicalLock& lock = physicalLocks[index];
    if (--lock.useCount > 0)
        return;
    physicalLocks.remove(index);
    // A write lock taken over a read lock has a record of its own, while
    // the kernel keeps one lock per descriptor: it stays, at the strength
    // that the remaining records need, until their last use goes.
    bool remains = false, writes = false;
    for (size_t i = 0; i < physicalLocks.getSize(); ++i) {
        if (physicalLocks[i].descriptor == descriptor) {
            remains = true;
            writes = writes || !physicalLocks[i].readOnly;
        }
    }
    setWholeLock(descriptor, !remains ? F_UNLCK : writes ? F_WRLCK : F_RDLCK);
}

size_t LockManager::findPhysicalLock(DeviceHandle device)
{
    int descriptor = descriptorOf(device);
    size_t count = physicalLocks.getSize();
    for (size_t i = 0; i < count; ++i)
        if (physicalLocks[i].descriptor == descriptor)
            return i;
    return count;
}
