// BlockDeviceScan.cpp -- the scan of the device directories.
#include "linux/BlockDeviceScan.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/StringArray.h"
#include "linux/BlockDeviceHost.h"
#include "linux/DeviceFamilies.h"

// Only the entries directly in each directory are looked at.
static const char* const kScannedDirectories[] = {
    "/dev", "/dev/rd", "/dev/cciss", "/dev/ataraid", "/dev/iseries", "/dev/sx8", "/dev/mapper", "/dev/md",
};

// Builds an allocated "directory/name" that the caller frees; for "/dev" and "sda" the size is 4 +
// 1 + 3 + 1 = 9 bytes, giving "/dev/sda".
static char* joinEntry(const char* directory, const char* name)
{
    size_t directoryLength = strlen(directory);
    size_t nameLength = strlen(name);
    char* path = (char*)allocMemory(directoryLength + 1 + nameLength + 1);
    memcpy(path, directory, directoryLength);
    path[directoryLength] = '/';
    memcpy(path + directoryLength + 1, name, nameLength + 1);
    return path;
}

// Whether entry is prefix alone or prefix followed only by digits.
static bool isPartitionOf(const char* entry, const char* prefix)
{
    // An empty tail passes the digit loop, so prefix "/dev/sda" matches "/dev/sda" and
    // "/dev/sda12" but not "/dev/sdab" or "/dev/sd".
    size_t length = strlen(prefix);
    if (strncmp(entry, prefix, length) != 0)
        return false;
    for (const char* p = entry + length; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// Tests every non-null cell against the disk's family prefix. For a family with no suffix, the
// bare disk path matches too, so a candidate disk already in the list is not added again.
static bool hasPartitionListed(const StringArray& list, const char* disk)
{
    char* prefix = partitionDevicePrefix(disk);
    bool found = false;
    for (size_t i = 0; i < list.getSize() && !found; ++i)
        found = list[i] != nullptr && isPartitionOf(list[i], prefix);
    free(prefix);
    return found;
}

static void scanDirectory(BlockDeviceHost* host, const char* directory, int kind, StringArray& list,
                          StringArray& candidates)
{
    StringArray names;
    // A directory that cannot be listed is passed over without failing the scan.
    if (!host->listDirectory(directory, names))
        return;
    for (size_t i = 0; i < names.getSize(); ++i) {
        if (names[i] == nullptr)
            continue;
        char* path = joinEntry(directory, names[i]);
        uint32_t major = 0;
        uint32_t minor = 0;
        // An entry is placed only when its path is not yet in the list and the host gives it a
        // block-device number; other entries are freed untouched.
        if (list.find(path, 0) == list.getSize() && host->blockDeviceNumber(path, &major, &minor)) {
            T_DevicePlacement placed = placeBlockDevice(directory, path, major, minor, kind);
            switch (placed.action) {
            // Storing by index can leave null cells below the index; scanBlockDevices removes them
            // at its end.
            case T_DevicePlacement::kStoreAtIndex:
                // A later device with the same number replaces the earlier.
                list.setAt(path, placed.index);
                break;
            case T_DevicePlacement::kAppend:
                list.add(path);
                break;
            // Whole disks are held back until every directory has been scanned, so partitions
            // found in later directories still count against them.
            case T_DevicePlacement::kCandidate:
                candidates.add(path);
                break;
            case T_DevicePlacement::kSkip:
                break;
            }
        }
        free(path);
    }
}

// Scans the directories in table order, adds the held-back disks for mountable scans, nulls the
// disks and mountable entries that fail the geometry test, and then removes the null cells by
// walking from the end, so removals never shift cells not yet visited.
void scanBlockDevices(int kind, StringArray& list)
{
    BlockDeviceHost* host = currentBlockDeviceHost();
    StringArray candidates;
    for (const char* directory : kScannedDirectories)
        scanDirectory(host, directory, kind, list, candidates);

    // Candidates are appended after everything listed, in discovery order, and only when no
    // partition of theirs is listed.
    if (kind == kScanMountable) {
        for (size_t i = 0; i < candidates.getSize(); ++i)
            if (!hasPartitionListed(list, candidates[i]))
                list.add(candidates[i]);
    }

    // The geometry test covers every cell, including entries the list held before the call.
    if (kind == kScanDisks || kind == kScanMountable) {
        for (size_t i = 0; i < list.getSize(); ++i)
            if (list[i] != nullptr && !host->answersGeometry(list[i]))
                list.setAt(nullptr, i);
    }

    // The cells left empty by the numbering and by the geometry test go;
    // the order of what remains is kept.
    for (size_t i = list.getSize(); i > 0; --i)
        if (list[i - 1] == nullptr)
            list.remove(i - 1);
}
