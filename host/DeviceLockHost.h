// DeviceLockHost.h -- what the lock manager asks of the system to lock a
// device and give it back; the counting stays with the lock manager. One
// body per platform.
#ifndef TARVELKIT_HOST_DEVICE_LOCK_HOST_H
#define TARVELKIT_HOST_DEVICE_LOCK_HOST_H

#include "host/DeviceHandle.h"

// What a logical lock is found by: a device name, or, where the system
// names drives by letter, a letter (name null).
struct T_DeviceLockKey
{
    const char* name;
    char letter;
    bool byHandle;                // the lock may be given back by its device
};

// False when path is no device of the host (nothing to lock); else *key,
// whose name is path itself.
bool deviceLockKey(const char* path, T_DeviceLockKey* key);

// Opens and locks the device of key: null with *device, *flag and
// *readOnly set; else the refusal (not owned) with nothing left open and
// *device what the caller is to get.
const char* openDeviceLock(const T_DeviceLockKey& key, DeviceHandle* device, bool* flag, bool* readOnly);
// Once the new lock is counted: null, or the refusal (not owned) of a
// device the running system uses (the caller then gives the lock back).
const char* checkLockedDevice(const T_DeviceLockKey& key, DeviceHandle device);
// Unlocks and closes the device of a lock given back for the last time.
void closeDeviceLock(const T_DeviceLockKey& key, DeviceHandle device, bool flag);
// True when a device handed to a release is the one of a lock held.
bool isLockedDevice(DeviceHandle held, DeviceHandle asked);

// Locks a whole device opened by a support: null with *locked telling
// whether a lock was taken (and *flag its form), else the refusal (not
// owned).
const char* takeWholeDeviceLock(DeviceHandle device, bool shared, bool* locked, bool* flag);
// Gives a whole-device lock back; the locks still held over the same
// device, if any, and whether one of them writes, are told where the
// system keeps one lock per device.
void releaseWholeDeviceLock(DeviceHandle device, bool flag, bool othersHeld, bool othersWrite);
// The device a whole-device lock is recorded under.
DeviceHandle wholeDeviceLockKey(DeviceHandle device);

#endif
