// DeviceIoStub.cpp -- stand-ins until the device I/O module lands.
#include "linux/DeviceIoStub.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "foundation/Allocation.h"

// count must not be null, since it is written at once. EINTR and EAGAIN repeat the read
// immediately, and end of file returns true with *count short of length.
bool readAll(int descriptor, size_t length, void* buffer, size_t* count)
{
    *count = 0;
    while (*count < length) {
        errno = 0;
        ssize_t done = read(descriptor, (char*)buffer + *count, length - *count);
        if (done < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        if (done == 0)
            return true;
        *count += (size_t)done;
    }
    return true;
}

// The first family whose prefix the path starts with wins, so the longer md prefixes precede
// "/dev/md" and the empty prefix matches any path.
static const struct { const char* prefix; const char* suffix; } kFamilies[] = {
    { "/dev/ataraid", "p" }, { "/dev/iseries", "" }, { "/dev/cciss", "p" },
    { "/dev/mapper", "" }, { "/dev/md/md_d", "p" }, { "/dev/md/d", "p" },
    { "/dev/md_d", "p" }, { "/dev/sx8", "p" }, { "/dev/md", "p" },
    { "/dev/rd", "p" }, { "/dev", "" }, { "", "" },
};

static const char* familySuffix(const char* path)
{
    for (const auto& family : kFamilies)
        if (strncmp(path, family.prefix, strlen(family.prefix)) == 0)
            return family.suffix;
    return "";
}

// The result is the disk path followed by its family suffix, so "/dev/cciss/c0d0" gives
// "/dev/cciss/c0d0p"; the caller frees it.
char* partitionDevicePrefix(const char* diskPath)
{
    const char* suffix = familySuffix(diskPath);
    char* result = (char*)allocMemory(strlen(diskPath) + strlen(suffix) + 1);
    strcpy(result, diskPath);
    strcat(result, suffix);
    return result;
}

char* stripPartitionNumber(const char* devicePath, bool* isPartition)
{
    char* copy = duplicateString(devicePath);
    *isPartition = false;
    size_t length = strlen(copy);
    if (length == 0 || !isdigit((unsigned char)copy[length - 1]))
        return copy;
    // "/dev/cciss/c0d0p2" loses "2", then its suffix "p", giving "/dev/cciss/c0d0" with true. The
    // suffix is looked up from the original path, not from the cut copy.
    while (length > 0 && isdigit((unsigned char)copy[length - 1]))
        copy[--length] = '\0';
    *isPartition = true;
    const char* suffix = familySuffix(devicePath);
    size_t suffixLength = strlen(suffix);
    if (suffixLength > 0 && length >= suffixLength) {
        if (strcmp(copy + length - suffixLength, suffix) == 0) {
            copy[length - suffixLength] = '\0';
        } else {
            // The trailing number does not follow the family suffix, so the path is not a
            // partition and the full copy is restored.
            strcpy(copy, devicePath);
            *isPartition = false;
        }
    }
    return copy;
}

// Leaves the list as it was for every kind.
void scanBlockDevices(int kind, StringArray& list)
{
}
