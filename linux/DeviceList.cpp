// DeviceList.cpp -- building the mountable-device list.
#include "host/DeviceList.h"

#include <cstdlib>
#include <cstring>
#include <mntent.h>
#include <sys/stat.h>

#include "foundation/Allocation.h"
#include "foundation/StringArray.h"
#include "linux/AutomounterMaps.h"
#include "linux/BlkidCache.h"
#include "linux/BlockDeviceScan.h"
#include "linux/CanonicalPath.h"
#include "linux/HostTableFiles.h"

static StringArray deviceList;
static bool deviceListBuilt = false;
static size_t deviceCount = 0;

// A copy of text with every backslash followed by three octal digits made
// the byte they give (fstab writes blanks in labels as "\040").
static char* decodeOctalEscapes(const char* text)
{
    char* decoded = (char*)allocMemory(strlen(text) + 1);
    char* out = decoded;
    for (const char* in = text; *in != '\0';) {
        if (in[0] == '\\' && in[1] >= '0' && in[1] <= '7' && in[2] >= '0' && in[2] <= '7' &&
            in[3] >= '0' && in[3] <= '7') {
            *out++ = (char)(((in[1] - '0') << 6) | ((in[2] - '0') << 3) | (in[3] - '0'));
            in += 4;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return decoded;
}

// The device that a LABEL= or UUID= value names in the cache; null when
// no element carries it or several do.
static const char* findNamedDevice(BlkidCache& cache, bool byLabel, const char* value)
{
    size_t index = byLabel ? cache.findLabel(value) : cache.findUuid(value);
    if (index == cache.getSize()) {
        char* decoded = decodeOctalEscapes(value);
        index = byLabel ? cache.findLabel(decoded) : cache.findUuid(decoded);
        free(decoded);
    }
    if (index == cache.getSize() || cache.isAmbiguous(index))
        return nullptr;
    return cache.deviceAt(index);
}

// The fstab type of an entry as the C library's fstab reader gives it:
// the first of the options rw, rq, ro, sw, xx that the entry has, else
// "??".
static const char* fstabType(struct mntent* entry)
{
    static const char* const kTypes[] = { "rw", "rq", "ro", "sw", "xx" };
    for (const char* type : kTypes)
        if (hasmntopt(entry, type) != nullptr)
            return type;
    return "??";
}

// Read from a path of our own rather than with getfsent, whose path is
// fixed, so that tests can give their own fstab.
static void addFstabDevices(BlkidCache& cache, StringArray& list)
{
    FILE* fstab = setmntent(hostTableFiles().fstab, "r");
    if (fstab == nullptr)
        return;
    while (struct mntent* entry = getmntent(fstab)) {
        const char* source = entry->mnt_fsname;
        const char* device = nullptr;
        if (source[0] == '/')
            device = source;
        else if (strncmp(source, "LABEL=", 6) == 0)
            device = findNamedDevice(cache, true, source + 6);
        else if (strncmp(source, "UUID=", 5) == 0)
            device = findNamedDevice(cache, false, source + 5);
        if (device == nullptr || entry->mnt_dir[0] != '/')
            continue;
        const char* type = fstabType(entry);
        if (strcmp(type, "sw") == 0 || strcmp(type, "xx") == 0)
            continue;
        char* resolved = canonicalize_file_name(device);
        if (resolved == nullptr)
            continue;
        list.add(cutTrailingSlashes(resolved));
        free(resolved);
    }
    endmntent(fstab);
}

static bool fuseExists()
{
    struct stat status;
    const char* fuse = hostTableFiles().fuseDevice;
    return fuse != nullptr && stat(fuse, &status) == 0 && S_ISCHR(status.st_mode);
}

size_t listDevices()
{
    if (deviceListBuilt)
        return deviceCount;
    BlkidCache cache;
    cache.load();
    deviceList.removeAll();
    addFstabDevices(cache, deviceList);
    addAutomounterDevices(deviceList);
    // The machine's partitions and bare disks join the list only where
    // fuse is there to mount them.
    if (fuseExists())
        scanBlockDevices(kScanMountable, deviceList);
    deviceCount = deviceList.getSize();
    deviceListBuilt = true;
    return deviceCount;
}

const char* deviceName(size_t index)
{
    return index < deviceCount ? deviceList[index] : nullptr;
}

void clearDeviceList()
{
    deviceList.removeAll();
    deviceCount = 0;
    deviceListBuilt = false;
}

bool deviceListHoldsDriveLetters()
{
    return false;
}
