// LockManager.h -- keeps other programs away from a device while we work
// on it, and refuses a device that the running system uses.
#ifndef TARVELKIT_HOST_LOCK_MANAGER_H
#define TARVELKIT_HOST_LOCK_MANAGER_H

#include <cstddef>

#include "host/DeviceHandle.h"

// Two program-wide tables. A logical lock belongs to a device path: its
// first user opens the device exclusively and locks it, later users of
// the same path share that descriptor. A physical lock belongs to a
// descriptor that a support opened itself; its lock is counted.
class LockManager
{
public:
    // The records of the two tables, kept by the platform layer.
    struct T_LogicalLock;
    struct T_PhysicalLock;

    // Locks a device path: returns null on success with *descriptor (-1
    // for a path that is not a host path, which is not locked), *flag and
    // *readOnly set, else a message for the user (not owned) with
    // *descriptor -1 and nothing left open: the device is busy or cannot
    // be locked, cannot be opened, or it (or, for a disk, one of its
    // partitions) is mounted. A path locked already shares its lock.
    static const char* lockDevice(const char* path, DeviceHandle* descriptor, bool* flag, bool* readOnly);

    // Give back one use of a path's lock (found by path or descriptor); the
    // last use unlocks and closes the device. Unknown ones are ignored.
    static void unlockDevice(const char* path);
    static void unlockDeviceByFd(DeviceHandle descriptor);
    static void releaseLogicalLock(size_t index);

    // Indexes in the logical table, its size when there is none.
    static size_t findLogicalLock(const char* path);
    static size_t findLogicalLockByFd(DeviceHandle descriptor);
    // The descriptor of a path's lock, -1 when it has none.
    static DeviceHandle logicalLockHandle(const char* path);

    // Takes (or shares) an fcntl lock over a whole descriptor, a read lock
    // when shared, then flushes the device; null on success, else the
    // locking message. A negative descriptor succeeds unlocked.
    static const char* takePhysicalLock(DeviceHandle descriptor, bool shared);
    // Gives one use back; the last unlocks (the descriptor stays open).
    static void releasePhysicalLock(DeviceHandle descriptor);
    static size_t findPhysicalLock(DeviceHandle descriptor);
};

#endif
