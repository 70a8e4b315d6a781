// DeviceLockHost.cpp -- the Windows locks: NT volumes by name and lettered
// drives through FSCTL locks, and on Windows 9x lettered drives and
// physical drives through the DOS lock functions.
#include "host/DeviceLockHost.h"

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstring>

#include "foundation/StringArray.h"
#include "imaging/supports/Support_Bloc.h"
#include "windows/devices/DeviceMessages.h"
#include "windows/devices/DosVolumeLock.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/VolumeHandleLock.h"

// What this run has locked at least once: a lock that then fails may only
// be waiting for the system to let go of our own earlier use.
static uint32_t lockedDriveLetters;
static StringArray lockedVolumeNames;

static bool isWindowsNT()
{
    return currentHostDeviceCalls()->isWindowsNT();
}

static DeviceHandle noDevice(uint8_t drive)
{
    return deviceOfHandle(INVALID_HANDLE_VALUE, drive);
}

// A drive name is a letter and a colon ("C:"); any other host path names a
// volume.
static bool isDriveName(const char* path)
{
    return path[0] != '\0' && path[1] == ':';
}

// The name of drive letter on NT: "\\.\C:".
static void driveDevicePath(char letter, char path[7])
{
    memcpy(path, "\\\\.\\", 4);
    path[4] = letter;
    path[5] = ':';
    path[6] = '\0';
}

bool deviceLockKey(const char* path, T_DeviceLockKey* key)
{
    if (!isHostAbsolutePath(path))
        return false;
    // A drive lock is given back by its handle; a volume's by its name.
    if (isDriveName(path))
        *key = T_DeviceLockKey{ nullptr, (char)toupper((unsigned char)path[0]), true };
    else
        *key = T_DeviceLockKey{ path, 0, false };
    return true;
}

// A volume by its name (NT).
static const char* openVolumeLock(const char* name, DeviceHandle* device, bool* readOnly)
{
    bool opensReadOnly = false;
    HANDLE opened = openVolumeForLock(name, &opensReadOnly);
    if (opened == INVALID_HANDLE_VALUE)
        return messageText(msgDeviceCannotRead);
    bool lockedBefore = lockedVolumeNames.find(name, 0) < lockedVolumeNames.getSize();
    const char* refusal = lockVolumeHandle(&opened, lockedBefore);
    if (refusal != nullptr)
        return refusal;
    if (!lockedBefore)
        lockedVolumeNames.add(name);
    *device = deviceOfHandle(opened, 0);
    *readOnly = opensReadOnly;
    return nullptr;
}

// A lettered drive: on NT its "\\.\<letter>:" handle, on Windows 9x the
// letter alone (the DOS lock holds the drive).
static const char* openDriveLock(char letter, DeviceHandle* device, bool* fat32Form, bool* readOnly)
{
    *device = noDevice((uint8_t)letter);
    uint32_t letterBit = 1u << (letter - 'A');
    if (isWindowsNT()) {
        char path[7];
        driveDevicePath(letter, path);
        bool opensReadOnly = false;
        HANDLE opened = openVolumeForLock(path, &opensReadOnly);
        if (opened == INVALID_HANDLE_VALUE)
            return messageText(msgDeviceCannotRead);
        const char* refusal = lockVolumeHandle(&opened, (lockedDriveLetters & letterBit) != 0);
        if (refusal != nullptr)
            return refusal;
        *device = deviceOfHandle(opened, (uint8_t)letter);
        lockedDriveLetters |= letterBit;
        *readOnly = opensReadOnly;
        return nullptr;
    }
    bool dosFat32 = false;
    const char* refusal = takeDosVolumeLock(kDosLogicalVolume, (uint8_t)(letter - 'A' + 1), &dosFat32);
    if (refusal != nullptr)
        return refusal;
    *fat32Form = dosFat32;
    return nullptr;
}

const char* openDeviceLock(const T_DeviceLockKey& key, DeviceHandle* device, bool* flag, bool* readOnly)
{
    *flag = false;
    *readOnly = false;
    if (key.name != nullptr)
        return openVolumeLock(key.name, device, readOnly);
    return openDriveLock(key.letter, device, flag, readOnly);
}

const char* checkLockedDevice(const T_DeviceLockKey& /*key*/, DeviceHandle /*device*/)
{
    return nullptr;
}

void closeDeviceLock(const T_DeviceLockKey& key, DeviceHandle device, bool flag)
{
    if (key.name != nullptr || isWindowsNT())
        dismountAndClose(systemHandleOf(device));
    else
        releaseDosVolumeLock(kDosLogicalVolume, (uint8_t)(key.letter - 'A' + 1), flag);
}

// On Windows 9x no handle is kept: the drive byte tells devices apart.
bool isLockedDevice(DeviceHandle held, DeviceHandle asked)
{
    return isWindowsNT() ? held.handle == asked.handle : held.drive == asked.drive;
}

// NT locks volumes, not physical drives: there nothing is taken.
const char* takeWholeDeviceLock(DeviceHandle device, bool /*shared*/, bool* locked, bool* flag)
{
    *locked = false;
    *flag = false;
    if (isWindowsNT())
        return nullptr;
    const char* refusal = takeDosVolumeLock(kDosPhysicalVolume, device.drive, flag);
    *locked = refusal == nullptr;
    return refusal;
}

// Each DOS lock is given back on its own, in the category it took.
void releaseWholeDeviceLock(DeviceHandle device, bool flag, bool /*othersHeld*/, bool /*othersWrite*/)
{
    if (!isWindowsNT())
        releaseDosVolumeLock(kDosPhysicalVolume, device.drive, flag);
}

// Physical drives are told apart by their BIOS drive number alone.
DeviceHandle wholeDeviceLockKey(DeviceHandle device)
{
    return noDevice(device.drive);
}
