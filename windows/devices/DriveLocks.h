// DriveLocks.h -- the Windows lock of a lettered drive, which
// LockManager's lockDevice chooses by the name; it shares the lock
// manager's counting.
#ifndef TARVELKIT_WINDOWS_DEVICES_DRIVE_LOCKS_H
#define TARVELKIT_WINDOWS_DEVICES_DRIVE_LOCKS_H

#include <cstddef>

#include "host/DeviceHandle.h"

// Same results as LockManager::lockDevice; a letter outside the 32
// handled ones succeeds without a lock.
const char* lockDrive(char letter, DeviceHandle* device, bool* fat32Form, bool* readOnly);
// The index of a letter's lock in the logical table, its size when none.
size_t findDriveLock(char letter);
// The device of a letter's lock; {0, no handle} when there is none.
void driveLockHandle(DeviceHandle* device, char letter);

#endif
