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

namespace {

// The mount directories and sources of one table text, canonical. Copies
// out of a host directory ask for the device of every path they touch, and
// canonicalizing every mount directory each time cost far more than the
// copy; the text is still read at every call, so a mount or an unmount is
// seen at once.
struct MountRows
{
    char* text = nullptr;
    StringArray directories;   // canonical, trailing '/' cut
    StringArray sources;       // the device a path below holds, or null
};

MountRows& cachedRows()
{
    static MountRows rows;
    return rows;
}

char* readWholeTable(FILE* table)
{
    size_t capacity = 4096;
    size_t length = 0;
    char* text = static_cast<char*>(allocMemory(capacity));
    for (;;) {
        length += fread(text + length, 1, capacity - 1 - length, table);
        if (length < capacity - 1)
            break;
        capacity *= 2;
        text = static_cast<char*>(reallocMemory(text, capacity));
    }
    text[length] = '\0';
    return text;
}

void fillRows(MountRows& rows, char* text)
{
    free(rows.text);
    rows.text = text;
    rows.directories.removeAll();
    rows.sources.removeAll();
    FILE* table = fmemopen(text, strlen(text), "r");
    if (table == nullptr)
        return;
    while (struct mntent* entry = getmntent(table)) {
        if (hasType(entry, "ignore") || hasType(entry, "swap") || entry->mnt_dir[0] != '/')
            continue;
        char* directory = cutTrailingSlashes(canonicalizePath(entry->mnt_dir));
        char* source = nullptr;
        if (hasType(entry, "nfs") || entry->mnt_fsname[0] != '/')
            source = duplicateString(entry->mnt_fsname);
        else
            source = canonicalizePath(entry->mnt_fsname);
        rows.directories.add(directory);
        rows.sources.add(source);
        free(directory);
        free(source);
    }
    fclose(table);
}

}  // namespace

char* findMountedDevice(const char* path)
{
    if (path == nullptr)
        return nullptr;
    FILE* table = openMountTable();
    if (table == nullptr)
        return nullptr;
    char* text = readWholeTable(table);
    endmntent(table);
    MountRows& rows = cachedRows();
    if (rows.text != nullptr && strcmp(rows.text, text) == 0)
        free(text);
    else
        fillRows(rows, text);

    char* canonical = canonicalizePath(path);
    char* best = nullptr;
    const char* candidate = nullptr;
    for (size_t i = 0; i < rows.directories.getSize(); ++i) {
        const char* directory = rows.directories[i];
        // A later mount on the directory already chosen covers the earlier
        // one: the path lies on the later device.
        bool covers = best != nullptr && strcmp(directory, best) == 0;
        if (covers || matchMountPoint(canonical, directory, &best))
            candidate = rows.sources[i];
    }
    free(best);
    free(canonical);
    if (candidate == nullptr || candidate[0] != '/')
        return nullptr;
    return duplicateString(candidate);
}
