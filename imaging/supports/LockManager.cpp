// LockManager.cpp -- the two counted lock tables; the system's open, lock
// and unlock calls are the platform's (host/DeviceLockHost.h).
#include "imaging/supports/LockManager.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/BasicArray.h"

// Logical locks, one record per key, each counted by use and owning a copy of its key's name.
static BasicArray<LockManager::T_LogicalLock, LockManager::T_LogicalLock const> logicalLocks;
// Physical locks, one record per whole device and strength; one device can hold a read record and
// also a write record taken over it.
static BasicArray<LockManager::T_PhysicalLock, LockManager::T_PhysicalLock const> physicalLocks;

static T_DeviceLockKey keyOf(const LockManager::T_LogicalLock& lock)
{
    // Rebuilds the key a record was made from, for closeDeviceLock.
    T_DeviceLockKey key = { lock.name, lock.letter, lock.byHandle };
    return key;
}

static bool sameWholeDevice(DeviceHandle a, DeviceHandle b)
{
    // Two handles name the same whole device only when both their handle and drive fields agree.
    return a.handle == b.handle && a.drive == b.drive;
}

const char* LockManager::lockDevice(const char* path, DeviceHandle* descriptor, bool* flag, bool* readOnly)
{
    *descriptor = noDeviceHandle();
    *flag = false;
    *readOnly = false;
    T_DeviceLockKey key;
    // A null return means no refusal; a path that deviceLockKey cannot turn into a key leaves all
    // outputs cleared.
    if (!deviceLockKey(path, &key))
        return nullptr;               // a mount path of ours: nothing to lock
    return lockKey(key, descriptor, flag, readOnly);
}

const char* LockManager::lockKey(const T_DeviceLockKey& key, DeviceHandle* descriptor, bool* flag,
                                 bool* readOnly)
{
    *descriptor = noDeviceHandle();
    *flag = false;
    *readOnly = false;
    size_t index = findLogicalLockByKey(key);
    // A key already locked only gains a use and gets back the same handle, flag and read-only
    // state, with no system call.
    if (index < logicalLocks.getSize()) {
        T_LogicalLock& lock = logicalLocks[index];
        ++lock.useCount;
        *descriptor = lock.device;
        *flag = lock.flag;
        *readOnly = lock.readOnly;
        return nullptr;
    }
    DeviceHandle device = noDeviceHandle();
    bool lockFlag = false;
    bool opensReadOnly = false;
    const char* refusal = openDeviceLock(key, &device, &lockFlag, &opensReadOnly);
    // On refusal the handle openDeviceLock left is still passed out, but no record is made, so
    // unlockDevice will not find it.
    if (refusal != nullptr) {
        *descriptor = device;
        return refusal;
    }
    T_LogicalLock lock = { 1, device, lockFlag, opensReadOnly,
                           key.name != nullptr ? duplicateString(key.name) : nullptr,
                           key.letter, key.byHandle };
    logicalLocks.add(lock);

    // The record is added before the check so that, on refusal, unlockDeviceByFd can look it up by
    // handle; the outputs then stay cleared.
    refusal = checkLockedDevice(key, device);
    if (refusal != nullptr) {
        unlockDeviceByFd(device);
        return refusal;
    }
    *descriptor = device;
    *flag = lockFlag;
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
    // Only the last use closes the lock, frees the owned name and drops the record; earlier
    // releases just count down.
    if (--lock.useCount > 0)
        return;
    closeDeviceLock(keyOf(lock), lock.device, lock.flag);
    free(lock.name);
    logicalLocks.remove(index);
}

size_t LockManager::findLogicalLock(const char* path)
{
    T_DeviceLockKey key;
    // Null paths and paths without a key give the not-found index, the table's size, which
    // releaseLogicalLock ignores.
    if (path == nullptr || !deviceLockKey(path, &key))
        return logicalLocks.getSize();
    return findLogicalLockByKey(key);
}

size_t LockManager::findLogicalLockByKey(const T_DeviceLockKey& key)
{
    size_t count = logicalLocks.getSize();
    for (size_t i = 0; i < count; ++i) {
        const T_LogicalLock& lock = logicalLocks[i];
        // Named keys match on the name text alone; nameless keys match only nameless records with
        // the same letter, and byHandle plays no part.
        if (key.name != nullptr ? lock.name != nullptr && strcmp(lock.name, key.name) == 0
                                : lock.name == nullptr && lock.letter == key.letter)
            return i;
    }
    return count;
}

size_t LockManager::findLogicalLockByFd(DeviceHandle descriptor)
{
    size_t count = logicalLocks.getSize();
    // Only records taken by handle are matched, through isLockedDevice.
    for (size_t i = 0; i < count; ++i)
        if (logicalLocks[i].byHandle && isLockedDevice(logicalLocks[i].device, descriptor))
            return i;
    return count;
}

DeviceHandle LockManager::logicalLockHandle(const char* path)
{
    // The path is compared with stored names as plain text, without first being turned into a key;
    // nameless records never match.
    if (path != nullptr)
        for (size_t i = 0; i < logicalLocks.getSize(); ++i)
            if (logicalLocks[i].name != nullptr && strcmp(logicalLocks[i].name, path) == 0)
                return logicalLocks[i].device;
    return noDeviceHandle();
}

DeviceHandle LockManager::logicalLockDevice(size_t index)
{
    return index < logicalLocks.getSize() ? logicalLocks[index].device : noDeviceHandle();
}

// A lock held covers a request that asks no more of it: any request over
// a write lock, a read request over a read lock. A write request over a
// read lock takes a lock of its own.
const char* LockManager::takePhysicalLock(DeviceHandle descriptor, bool shared)
{
    // findPhysicalLock returns the first record on the same whole device.
    size_t index = findPhysicalLock(descriptor);
    if (index < physicalLocks.getSize()) {
        T_PhysicalLock& lock = physicalLocks[index];
        if (shared || !lock.shared) {
            ++lock.useCount;
            return nullptr;
        }
    }
    bool locked = false;
    bool flag = false;
    const char* refusal = takeWholeDeviceLock(descriptor, shared, &locked, &flag);
    // With no refusal but nothing locked, no record is kept, so a later release of this descriptor
    // finds nothing to count.
    if (refusal != nullptr || !locked)
        return refusal;
    // The record stores the whole-device key, so any descriptor on the same device finds it.
    T_PhysicalLock lock = { 1, flag, shared, wholeDeviceLockKey(descriptor) };
    physicalLocks.add(lock);
    return nullptr;
}

void LockManager::releasePhysicalLock(DeviceHandle descriptor)
{
    size_t index = findPhysicalLock(descriptor);
    if (index >= physicalLocks.getSize())
        return;
    T_PhysicalLock& lock = physicalLocks[index];
    if (--lock.useCount > 0)
        return;
    // Copied before removal, because lock refers into the table.
    T_PhysicalLock released = lock;
    physicalLocks.remove(index);
    // A write lock taken over a read lock has a record of its own, while
    // some systems keep one lock per device: it stays, at the strength
    // that the remaining records need, until their last use goes.
    bool remains = false, writes = false;
    // Example: a device holds a read record and a write record; releasing the write one leaves
    // remains true and writes false, so the platform keeps a read lock.
    for (size_t i = 0; i < physicalLocks.getSize(); ++i) {
        if (sameWholeDevice(physicalLocks[i].device, released.device)) {
            remains = true;
            writes = writes || !physicalLocks[i].shared;
        }
    }
    releaseWholeDeviceLock(released.device, released.flag, remains, writes);
}

size_t LockManager::findPhysicalLock(DeviceHandle descriptor)
{
    // Descriptors are reduced to their whole device first, so that all descriptors on one whole
    // device share records.
    DeviceHandle key = wholeDeviceLockKey(descriptor);
    size_t count = physicalLocks.getSize();
    for (size_t i = 0; i < count; ++i)
        if (sameWholeDevice(physicalLocks[i].device, key))
            return i;
    return count;
}
