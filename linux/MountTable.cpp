// MountTable.cpp -- reading the host's mount table.
#include "linux/MountTable.h"

#include <cstdlib>
#include <cstring>
#include <mntent.h>

#include "foundation/Allocation.h"
#include "linux/CanonicalPath.h"
#include "linux/HostTableFiles.h"

FILE* openMountTable()
{
    for (const char* path : hostTableFiles().mountTables) {
        if (path == nullptr)
            continue;
        FILE* table = setmntent(path, "r");
        if (table != nullptr)
            return table;
    }
    return nullptr;
}

static bool hasType(const struct mntent* entry, const char* type)
{
    return strcmp(entry->mnt_type, type) == 0;
}

StringArray& listMountedDevices(StringArray& devices)
{
    devices.removeAll();
    FILE* table = openMountTable();
    if (table == nullptr)
        return devices;
    while (struct mntent* entry = getmntent(table)) {
        if (hasType(entry, "ignore") || hasType(entry, "nfs") || hasType(entry, "swap"))
            continue;
        if (entry->mnt_fsname[0] != '/' || entry->mnt_dir[0] != '/')
            continue;
        char* device = cutTrailingSlashes(canonicalizePath(entry->mnt_fsname));
        devices.add(device);
        free(device);
    }
    endmntent(table);
    return devices;
}

StringArray& listMountDirectories(StringArray& directories)
{
    directories.removeAll();
    FILE* table = openMountTable();
    if (table == nullptr)
        return directories;
    while (struct mntent* entry = getmntent(table)) {
        // A source without '/', ':' or '=' names no storage (proc, sysfs...).
        if (strpbrk(entry->mnt_fsname, "/:=") == nullptr)
            continue;
        if (hasType(entry, "ignore") || hasType(entry, "swap") || entry->mnt_dir[0] != '/')
            continue;
        char* directory = cutTrailingSlashes(canonicalizePath(entry->mnt_dir));
        if (directories.find(directory, 0) == directories.getSize())
            directories.add(directory);
        free(directory);
    }
    endmntent(table);
    if (directories.find("/", 0) == directories.getSize())
        directories.insert("/", 0);
    return directories;
}

bool matchMountPoint(const char* path, const char* directory, char** best)
{
    if (path == nullptr || directory == nullptr || directory[0] == '\0')
        return false;
    size_t length = strlen(directory);
    if (strncmp(path, directory, length) != 0)
        return false;
    if (path[length] != '\0' && path[length] != '/' && directory[length - 1] != '/')
        return false;                 // /homework is not under /home
    if (*best != nullptr && length <= strlen(*best))
        return false;
    free(*best);
    *best = duplicateString(directory);
    return true;
}

char* findMountedDevice(const char* path)
{
    if (path == nullptr)
        return nullptr;
    FILE* table = openMountTable();
    if (table == nullptr)
        return nullptr;
    char* canonical = canonicalizePath(path);
    char* best = nullptr;
    char* candidate = nullptr;
    while (struct mntent* entry = getmntent(table)) {
        if (hasType(entry, "ignore") || hasType(entry, "swap") || entry->mnt_dir[0] != '/')
            continue;
        char* directory = cutTrailingSlashes(canonicalizePath(entry->mnt_dir));
        // A later mount on the directory already chosen covers the earlier
        // one: the path lies on the later device.
        bool covers = best != nullptr && strcmp(directory, best) == 0;
        if (covers || matchMountPoint(canonical, directory, &best)) {
            free(candidate);
            if (hasType(entry, "nfs") || entry->mnt_fsname[0] != '/')
                candidate = duplicateString(entry->mnt_fsname);
            else
                candidate = canonicalizePath(entry->mnt_fsname);
        }
        free(directory);
    }
    endmntent(table);
    free(best);
    free(canonical);
    if (candidate != nullptr && candidate[0] != '/') {
        free(candidate);
        candidate = nullptr;
    }
    return candidate;
}
