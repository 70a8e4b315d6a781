// LockManager.cpp -- the Windows locks: NT volumes by name and lettered
// drives through FSCTL locks, and on Windows 9x lettered drives and
// physical drives through the DOS lock functions. Each lock is counted, so
// that a disk, its partitions and their drive letters share one.
#include "host/LockManager.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"
#include "imaging/supports/Support_Bloc.h"
#include "windows/devices/DeviceMessages.h"
#include "windows/devices/DosVolumeLock.h"
#include "windows/devices/DriveLocks.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/LockRecords.h"
#include "windows/devices/VolumeHandleLock.h"
#include "windows/host/SystemHandle.h"

static BasicArray<T_VolumeLock, T_VolumeLock const> volumeLocks;
static BasicArray<LockManager::T_LogicalLock, LockManager::T_LogicalLock const> logicalLocks;
static BasicArray<LockManager::T_PhysicalLock, LockManager::T_PhysicalLock const> physicalLocks;

// What this run has locked at least once: a lock that then fails may only
// be waiting for the system to let go of our own earlier use.
static uint32_t lockedDriveLetters;
static StringArray lockedVolumeNames;

const unsigned kDriveLetterCount = 32;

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

static size_t findVolumeLock(const char* name)
{
    size_t count = volumeLocks.getSize();
    if (name == nullptr)
        return count;
    for (size_t i = 0; i < count; ++i)
        if (strcmp(volumeLocks[i].name, name) == 0)
            return i;
    return count;
}

const char* LockManager::lockDevice(const char* path, DeviceHandle* descriptor, bool* flag, bool* readOnly)
{
    *descriptor = noDevice(0);
    *flag = false;
    *readOnly = false;
    if (!isHostAbsolutePath(path))
        return nullptr;               // a mount name of ours: nothing to lock
    if (isDriveName(path))
        return lockDrive(path[0], descriptor, flag, readOnly);
    return lockVolume(path, descriptor, readOnly);
}

void LockManager::unlockDevice(const char* path)
{
    if (path == nullptr || !isHostAbsolutePath(path))
        return;
    if (isDriveName(path))
        releaseLogicalLock(findDriveLock(path[0]));
    else
        unlockVolume(path);
}

void LockManager::unlockDeviceByFd(DeviceHandle descriptor)
{
    releaseLogicalLock(findLogicalLockByFd(descriptor));
}

const char* lockVolume(const char* name, DeviceHandle* handle, bool* readOnly)
{
    *readOnly = false;
    *handle = noDevice(0);
    size_t index = findVolumeLock(name);
    if (index < volumeLocks.getSize()) {
        T_VolumeLock& lock = volumeLocks[index];
        ++lock.useCount;
        *handle = deviceOfHandle(lock.handle, 0);
        *readOnly = lock.readOnly != 0;
        return nullptr;
    }
    bool opensReadOnly = false;
    HANDLE opened = openVolumeForLock(name, &opensReadOnly);
    if (opened == INVALID_HANDLE_VALUE)
        return messageText(msgDeviceCannotRead);
    bool lockedBefore = lockedVolumeNames.find(name, 0) < lockedVolumeNames.getSize();
    const char* refusal = lockVolumeHandle(&opened, lockedBefore);
    if (refusal != nullptr)
        return refusal;
    T_VolumeLock lock = { 1, opened, (uint8_t)opensReadOnly, duplicateString(name) };
    volumeLocks.add(lock);
    if (!lockedBefore)
        lockedVolumeNames.add(name);
    *handle = deviceOfHandle(opened, 0);
    *readOnly = opensReadOnly;
    return nullptr;
}

void unlockVolume(const char* name)
{
    size_t index = findVolumeLock(name);
    if (index >= volumeLocks.getSize())
        return;
    T_VolumeLock& lock = volumeLocks[index];
    if (--lock.useCount > 0)
        return;
    dismountAndClose(lock.handle);
    free(lock.name);
    volumeLocks.remove(index);
}

DeviceHandle LockManager::logicalLockHandle(const char* path)
{
    size_t index = findVolumeLock(path);
    DeviceHandle device = noDevice(0);
    if (index < volumeLocks.getSize())
        device = deviceOfHandle(volumeLocks[index].handle, 0);
    return device;
}

// The name of drive letter on NT: "\\.\C:".
static void driveDevicePath(char letter, char path[7])
{
    memcpy(path, "\\\\.\\", 4);
    path[4] = letter;
    path[5] = ':';
    path[6] = '\0';
}

const char* lockDrive(char letter, DeviceHandle* device, bool* fat32Form, bool* readOnly)
{
    // A name typed in lower case names the same drive, and must not go
    // unlocked for being outside the letters handled.
    letter = (char)toupper((unsigned char)letter);
    *fat32Form = false;
    *readOnly = false;
    *device = noDevice((uint8_t)letter);
    size_t index = findDriveLock(letter);
    if (index < logicalLocks.getSize()) {
        LockManager::T_LogicalLock& lock = logicalLocks[index];
        ++lock.useCount;
        *device = lock.device;
        *fat32Form = lock.fat32Form != 0;
        *readOnly = lock.readOnly != 0;
        return nullptr;
    }
    if (letter < 'A' || (unsigned)(letter - 'A') >= kDriveLetterCount)
        return nullptr;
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
        LockManager::T_LogicalLock lock = { 1, *device, 0, (uint8_t)opensReadOnly, letter };
        logicalLocks.add(lock);
        lockedDriveLetters |= letterBit;
        *readOnly = opensReadOnly;
        return nullptr;
    }

    bool dosFat32 = false;
    const char* refusal = takeDosVolumeLock(kDosLogicalVolume, (uint8_t)(letter - 'A' + 1), &dosFat32);
    if (refusal != nullptr)
        return refusal;
    LockManager::T_LogicalLock lock = { 1, *device, (uint8_t)dosFat32, 0, letter };
    logicalLocks.add(lock);
    *fat32Form = dosFat32;
    return nullptr;
}

size_t findDriveLock(char letter)
{
    letter = (char)toupper((unsigned char)letter);
    size_t count = logicalLocks.getSize();
    for (size_t i = 0; i < count; ++i)
        if (logicalLocks[i].letter == letter)
            return i;
    return count;
}

void driveLockHandle(DeviceHandle* device, char letter)
{
    size_t index = findDriveLock(letter);
    *device = index < logicalLocks.getSize() ? logicalLocks[index].device : noDevice(0);
}

size_t LockManager::findLogicalLock(const char* path)
{
    if (path == nullptr || !isDriveName(path))
        return logicalLocks.getSize();
    return findDriveLock(path[0]);
}

// On Windows 9x no handle is kept: the drive byte tells devices apart.
static bool sameDevice(DeviceHandle a, DeviceHandle b)
{
    return isWindowsNT() ? a.handle == b.handle : a.drive == b.drive;
}

size_t LockManager::findLogicalLockByFd(DeviceHandle descriptor)
{
    size_t count = logicalLocks.getSize();
    for (size_t i = 0; i < count; ++i)
        if (sameDevice(logicalLocks[i].device, descriptor))
            return i;
    return count;
}

void LockManager::releaseLogicalLock(size_t index)
{
    if (index >= logicalLocks.getSize())
        return;
    T_LogicalLock& lock = logicalLocks[index];
    if (--lock.useCount > 0)
        return;
    if (isWindowsNT())
        dismountAndClose(systemHandleOf(lock.device));
    else
        releaseDosVolumeLock(kDosLogicalVolume, (uint8_t)(lock.letter - 'A' + 1), lock.fat32Form != 0);
    logicalLocks.remove(index);
}

// A lock held covers a request that asks no more of it: any request over
// a write lock, a read request over a read lock. A write request over a
// read lock takes a lock of its own.
const char* LockManager::takePhysicalLock(DeviceHandle descriptor, bool shared)
{
    size_t index = findPhysicalLock(descriptor);
    if (index < physicalLocks.getSize()) {
        T_PhysicalLock& lock = physicalLocks[index];
        if (shared || lock.write != 0) {
            ++lock.useCount;
            return nullptr;
        }
    }
    if (isWindowsNT())
        return nullptr;               // NT locks volumes, not physical drives
    bool dosFat32 = false;
    const char* refusal = takeDosVolumeLock(kDosPhysicalVolume, descriptor.drive, &dosFat32);
    if (refusal != nullptr)
        return refusal;
    T_PhysicalLock lock = { 1, (uint8_t)dosFat32, (uint8_t)!shared, noDevice(descriptor.drive) };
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
    if (!isWindowsNT())
        releaseDosVolumeLock(kDosPhysicalVolume, lock.device.drive, lock.fat32Form != 0);
    physicalLocks.remove(index);
}

size_t LockManager::findPhysicalLock(DeviceHandle descriptor)
{
    size_t count = physicalLocks.getSize();
    for (size_t i = 0; i < count; ++i)
        if (physicalLocks[i].device.drive == descriptor.drive)
            return i;
    return count;
}
