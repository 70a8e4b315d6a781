// DriveLocks.cpp -- the Windows forms of a path lock, over the lock
// manager's counted table.
#include "windows/devices/DriveLocks.h"

#include <windows.h>

#include <cctype>

#include "imaging/supports/LockManager.h"
#include "windows/devices/SystemHandle.h"

const unsigned kDriveLetterCount = 32;

const char* lockDrive(char letter, DeviceHandle* device, bool* fat32Form, bool* readOnly)
{
    // A name typed in lower case names the same drive, and must not go
    // unlocked for being outside the letters handled.
    letter = (char)toupper((unsigned char)letter);
    if (letter < 'A' || (unsigned)(letter - 'A') >= kDriveLetterCount) {
        *device = deviceOfHandle(INVALID_HANDLE_VALUE, (uint8_t)letter);
        *fat32Form = false;
        *readOnly = false;
        return nullptr;
    }
    T_DeviceLockKey key = { nullptr, letter, true };
    return LockManager::lockKey(key, device, fat32Form, readOnly);
}

size_t findDriveLock(char letter)
{
    T_DeviceLockKey key = { nullptr, (char)toupper((unsigned char)letter), true };
    return LockManager::findLogicalLockByKey(key);
}

void driveLockHandle(DeviceHandle* device, char letter)
{
    *device = LockManager::logicalLockDevice(findDriveLock(letter));
}
