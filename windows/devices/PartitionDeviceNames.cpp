// PartitionDeviceNames.cpp -- the Windows names of a disk's partitions:
// its lettered drives, its volumes and its partition devices, each told
// with its extent, so that opening the disk or a partition can lock and
// dismount each of them.
#include "host/PartitionDeviceNames.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/NumberText.h"
#include "imaging/supports/LockManager.h"
#include "windows/devices/DriveLocks.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/PartitionExtent.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/SystemVersions.h"

static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12, "the device number answer is 12 bytes");

namespace {

const unsigned kDriveLetterCount = 32;
const unsigned kMostPartitionDevices = 128;
const DWORD kVolumeNameSize = 512;
const DWORD kMountPathsSize = 1024;

// A device opened by the search, or one of this program's own locks when
// the device is locked already (an open would then fail).
struct T_Candidate
{
    HANDLE handle;
    bool opened;
};

T_Candidate openCandidate(const char* path, DeviceHandle lockHandle)
{
    HANDLE handle = currentHostDeviceCalls()->createFile(path, GENERIC_READ,
                                                         FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle != INVALID_HANDLE_VALUE)
        return T_Candidate{ handle, true };
    return T_Candidate{ systemHandleOf(lockHandle), false };
}

void closeCandidate(const T_Candidate& candidate)
{
    if (candidate.opened)
        currentHostDeviceCalls()->closeHandle(candidate.handle);
}

bool isOnDisk(HANDLE handle, unsigned diskNumber)
{
    STORAGE_DEVICE_NUMBER number;
    memset(&number, 0, sizeof(number));
    DWORD returned = 0;
    return currentHostDeviceCalls()->control(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number,
                                             sizeof(number), &returned) &&
           returned >= sizeof(number) && number.DeviceType == FILE_DEVICE_DISK &&
           number.DeviceNumber == diskNumber;
}

// The extent of the device on its disk, in bytes: the extended answer,
// or the plain one when the extended call fails.
bool readExtent(HANDLE handle, uint64_t* start, uint64_t* length)
{
    T_Extent extent = { 0, 0 };
    bool answered = false;
    bool known = queryExtentEx(handle, &extent, &answered) || (!answered && queryExtent(handle, &extent));
    *start = extent.start;
    *length = extent.length;
    return known;
}

// The letter's target names a partition of the disk ("\Device\HarddiskN
// \PartitionM"), a volume of some disk ("\Device\HarddiskVolumeK", or
// "\Device\HarddiskN" with another remainder), or neither.
enum LetterTarget { kNotOnDisk, kPartitionOfDisk, kVolume };

LetterTarget classifyTarget(const char* target, unsigned diskNumber)
{
    static const char kHarddisk[] = "\\Device\\Harddisk";
    static const char kPartition[] = "\\Partition";
    if (strlen(target) < 16 || compareNoCase(target, kHarddisk, 16) != 0)
        return kNotOnDisk;
    const char* rest = target + 16;
    if (*rest == 'V' || *rest == 'v')
        return kVolume;
    if (*rest < '0' || *rest > '9')
        return kNotOnDisk;
    bool error = false;
    uint64_t disk = parseUnsignedUntil(rest, '\\', &error);
    if (error || disk != diskNumber)
        return kNotOnDisk;
    const char* remainder = strchr(rest, '\\');
    if (strlen(remainder) < 10 || compareNoCase(remainder, kPartition, 10) != 0)
        return kVolume;
    uint64_t partition = parseUnsigned(remainder + 10, &error);
    if (error || partition == 0 || partition > 0xFFFFFFFFu)
        return kNotOnDisk;
    return kPartitionOfDisk;
}

// Tells sink of the device open on handle, with its extent.
void tellDevice(PartitionNameSink* sink, const char* name, HANDLE handle)
{
    uint64_t start = 0;
    uint64_t length = 0;
    bool known = readExtent(handle, &start, &length);
    sink->nameExtent(name, known, start, length);
}

void searchDriveLetters(unsigned diskNumber, PartitionNameSink* sink)
{
    for (unsigned i = 0; i < kDriveLetterCount; ++i) {
        char letter = (char)('A' + i);
        char name[3] = { letter, ':', '\0' };
        char target[512];
        if (currentHostDeviceCalls()->queryDosDevice(name, target, sizeof(target)) == 0)
            continue;
        target[sizeof(target) - 1] = '\0';
        LetterTarget kind = classifyTarget(target, diskNumber);
        if (kind == kNotOnDisk)
            continue;
        char path[] = { '\\', '\\', '.', '\\', letter, ':', '\0' };
        DeviceHandle lock;
        driveLockHandle(&lock, letter);
        T_Candidate candidate = openCandidate(path, lock);
        if (candidate.handle == INVALID_HANDLE_VALUE)
            continue;
        if (kind == kPartitionOfDisk || isOnDisk(candidate.handle, diskNumber))
            tellDevice(sink, name, candidate.handle);
        closeCandidate(candidate);
    }
}

// The mount paths of a volume (a list of texts ending with an empty one),
// owned by the caller; null when the system gives none.
char* volumeMountPaths(const char* volume)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    DWORD size = kMountPathsSize;
    char* paths = (char*)allocMemory(size);
    DWORD returned = 0;
    if (calls->volumePathNames(volume, paths, size, &returned))
        return paths;
    if (GetLastError() == ERROR_MORE_DATA && returned + 1 > size) {
        size = returned + 1;
        paths = (char*)reallocMemory(paths, size);
        if (calls->volumePathNames(volume, paths, size, &returned))
            return paths;
    }
    free(paths);
    return nullptr;
}

// A volume one of whose mount paths names the disk already is the disk's
// own name, not a partition's.
bool mountedAsDiskName(const PartitionNameSink* sink, const char* paths)
{
    for (const char* path = paths; *path != '\0'; path += strlen(path) + 1)
        if (sink->isDiskName(path))
            return true;
    return false;
}

void searchVolumes(unsigned diskNumber, PartitionNameSink* sink)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    char volume[kVolumeNameSize];
    HANDLE find = calls->findFirstVolume(volume, sizeof(volume));
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        volume[sizeof(volume) - 1] = '\0';
        char* copy = duplicateString(volume);
        size_t length = strlen(copy);
        if (length > 1 && copy[length - 1] == '\\')
            copy[length - 1] = '\0';
        T_Candidate candidate = openCandidate(copy, LockManager::logicalLockHandle(copy));
        if (candidate.handle != INVALID_HANDLE_VALUE && isOnDisk(candidate.handle, diskNumber)) {
            char* paths = volumeMountPaths(volume);
            if (paths == nullptr || !mountedAsDiskName(sink, paths))
                tellDevice(sink, copy, candidate.handle);
            free(paths);
        }
        if (candidate.handle != INVALID_HANDLE_VALUE)
            closeCandidate(candidate);
        free(copy);
    } while (calls->findNextVolume(find, volume, sizeof(volume)));
    calls->findVolumeClose(find);
}

void searchPartitionDevices(unsigned diskNumber, PartitionNameSink* sink)
{
    char path[96];
    for (unsigned partition = 1; partition <= kMostPartitionDevices; ++partition) {
        snprintf(path, sizeof(path), "\\\\?\\GLOBALROOT\\Device\\Harddisk%u\\Partition%u", diskNumber,
                 partition);
        T_Candidate candidate = openCandidate(path, LockManager::logicalLockHandle(path));
        if (candidate.handle == INVALID_HANDLE_VALUE)
            continue;
        if (isOnDisk(candidate.handle, diskNumber))
            tellDevice(sink, path, candidate.handle);
        closeCandidate(candidate);
    }
}

}  // namespace

// The first name met for an extent wins: letters, then volumes, then the
// partition devices.
void findPartitionDeviceNames(uint8_t diskNumber, PartitionNameSink* sink)
{
    if (!currentHostDeviceCalls()->isWindowsNT())
        return;
    searchDriveLetters(diskNumber, sink);
    if (isWindows2000OrLater())
        searchVolumes(diskNumber, sink);
    searchPartitionDevices(diskNumber, sink);
}
