// LockManager.h -- keeps other programs away from a device while we work
// on it, and refuses a device that the running system uses.
#ifndef TARVELKIT_IMAGING_SUPPORTS_LOCK_MANAGER_H
#define TARVELKIT_IMAGING_SUPPORTS_LOCK_MANAGER_H

#include <cstddef>

#include "host/DeviceHandle.h"
#include "host/DeviceLockHost.h"

// Two program-wide tables of counted locks. A logical lock belongs to a
// device path (or a drive letter): its first user opens and locks the
// device, later users of the same path share it. A physical lock belongs
// to a device that a support opened itself. The system's own open, lock
// and unlock calls are behind host/DeviceLockHost.h.
class LockManager
{
public:
    struct T_LogicalLock
    {
        unsigned useCount;
        DeviceHandle device;      // what the system handed out for the lock
        bool flag;                // the system's lock form (FAT32 category)
        bool readOnly;            // the device opened only for reading
        char* name;               // owned; null for a drive-letter lock
        char letter;              // the key of a drive-letter lock
        bool byHandle;            // may be given back by its device
    };

    struct T_PhysicalLock
    {
        unsigned useCount;
        bool flag;                // the system's lock form (FAT32 category)
        bool shared;              // a read lock
        DeviceHandle device;      // owned by the support, never closed here
    };

    // Locks a device path: returns null on success with *descriptor (no
    // handle for a path that is not a host path, which is not locked),
    // *flag and *readOnly set, else a message for the user (not owned)
    // with nothing left open: the device is busy or cannot be locked,
    // cannot be opened, or the running system uses it. A path locked
    // already shares its lock.
    static const char* lockDevice(const char* path, DeviceHandle* descriptor, bool* flag, bool* readOnly);
    // The same for a key the platform made (see deviceLockKey).
    static const char* lockKey(const T_DeviceLockKey& key, DeviceHandle* descriptor, bool* flag,
                               bool* readOnly);

    // Give back one use of a path's lock (found by path or descriptor); the
    // last use unlocks and closes the device. Unknown ones are ignored.
    static void unlockDevice(const char* path);
    static void unlockDeviceByFd(DeviceHandle descriptor);
    static void releaseLogicalLock(size_t index);

    // Indexes in the logical table, its size when there is none. By
    // descriptor, only the locks that may be given back by it are seen.
    static size_t findLogicalLock(const char* path);
    static size_t findLogicalLockByKey(const T_DeviceLockKey& key);
    static size_t findLogicalLockByFd(DeviceHandle descriptor);
    // The device of a path's lock taken by name; no handle when none.
    static DeviceHandle logicalLockHandle(const char* path);
    // The device of the lock at index; no handle when none.
    static DeviceHandle logicalLockDevice(size_t index);

    // Takes (or shares) a lock over a whole device, a read lock when
    // shared; null on success, else the locking message. A device the
    // system does not lock this way succeeds unlocked.
    static const char* takePhysicalLock(DeviceHandle descriptor, bool shared);
    // Gives one use back; the last gives the lock back (the device stays
    // open).
    static void releasePhysicalLock(DeviceHandle descriptor);
    static size_t findPhysicalLock(DeviceHandle descriptor);
};

#endif
