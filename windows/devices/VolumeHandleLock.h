// VolumeHandleLock.h -- the NT side of a volume or drive lock: the open of
// its path, the lock with its one delayed retry, and the dismount that
// gives it back.
#ifndef TARVELKIT_WINDOWS_DEVICES_VOLUME_HANDLE_LOCK_H
#define TARVELKIT_WINDOWS_DEVICES_VOLUME_HANDLE_LOCK_H

#include <windows.h>

// Opens path for reading and writing, else for reading alone (*readOnly
// set); INVALID_HANDLE_VALUE when neither works.
HANDLE openVolumeForLock(const char* path, bool* readOnly);

// Locks an open handle. null on success; else the lock message (not
// owned) with the handle closed and *handle INVALID_HANDLE_VALUE, the
// system's last error that of the failed lock. A path that this run has
// locked before may be held for a moment by the system's own clean-up: it
// is given one more chance after 3 seconds.
const char* lockVolumeHandle(HANDLE* handle, bool lockedBefore);

// Flushes, dismounts (the system rereads the filesystem we may have
// rewritten), unlocks and closes.
void dismountAndClose(HANDLE handle);

#endif
