// VolumeHandleLock.cpp -- FSCTL locks of NT volumes and drives.
#include "windows/devices/VolumeHandleLock.h"

#include <winioctl.h>

#include "windows/devices/DeviceMessages.h"
#include "host/PowerControl.h"
#include "windows/devices/HostDeviceCalls.h"

// These values are fixed by the system's device-control interface, so a header that defines them
// differently stops the build here rather than sending a different request to the volume.
static_assert(FSCTL_LOCK_VOLUME == 0x90018, "lock control code");
static_assert(FSCTL_UNLOCK_VOLUME == 0x9001C, "unlock control code");
static_assert(FSCTL_DISMOUNT_VOLUME == 0x90020, "dismount control code");
static_assert(FSCTL_ALLOW_EXTENDED_DASD_IO == 0x90083, "extended access control code");

// Asks for read and write access first and falls back to read access alone, so *readOnly is true
// only when that second open succeeded; when both opens fail it stays false and the handle is
// INVALID_HANDLE_VALUE.
HANDLE openVolumeForLock(const char* path, bool* readOnly)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Write-through and no buffering send transfers through this handle to the device instead of
    // holding them in the system cache.
    const DWORD flags = FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS |
                        FILE_ATTRIBUTE_NORMAL;
    HostDeviceCalls* calls = currentHostDeviceCalls();
    *readOnly = false;
    HANDLE handle = calls->createFile(path, GENERIC_READ | GENERIC_WRITE, share, OPEN_EXISTING, flags);
    if (handle == INVALID_HANDLE_VALUE) {
        handle = calls->createFile(path, GENERIC_READ, share, OPEN_EXISTING, flags);
        *readOnly = handle != INVALID_HANDLE_VALUE;
    }
    return handle;
}

static bool controlVolume(HANDLE handle, DWORD code)
{
    // A control request with no input or output buffer; only its success or failure reaches the
    // caller.
    return currentHostDeviceCalls()->control(handle, code, nullptr, 0, nullptr, 0, nullptr);
}

const char* lockVolumeHandle(HANDLE* handle, bool lockedBefore)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    // Flushes first, so writes still pending on the volume reach it before the lock holds it.
    calls->flushBuffers(*handle);
    // Clears the last error so that the value read after a failed lock comes from the lock
    // requests, not from an earlier call.
    SetLastError(0);
    bool locked = controlVolume(*handle, FSCTL_LOCK_VOLUME);
    if (!locked && lockedBefore) {
        pauseMilliseconds(3000);
        locked = controlVolume(*handle, FSCTL_LOCK_VOLUME);
    }
    if (!locked) {
        // Closing the handle may overwrite the last error, so the lock's error is saved and put
        // back for the caller.
        DWORD error = GetLastError();
        calls->closeHandle(*handle);
        *handle = INVALID_HANDLE_VALUE;
        SetLastError(error);
        return messageText(msgDeviceCannotLock);
    }
    // Lets reads and writes reach sectors past the filesystem's end; a
    // system without it still works inside the filesystem.
    controlVolume(*handle, FSCTL_ALLOW_EXTENDED_DASD_IO);
    return nullptr;
}

void dismountAndClose(HANDLE handle)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    // The dismount is sent while the lock is still held, and the unlock comes after it; the
    // results of both are ignored and the handle is closed either way.
    calls->flushBuffers(handle);
    controlVolume(handle, FSCTL_DISMOUNT_VOLUME);
    controlVolume(handle, FSCTL_UNLOCK_VOLUME);
    calls->closeHandle(handle);
}
