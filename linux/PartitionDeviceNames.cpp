// PartitionDeviceNames.cpp -- the Linux device nodes of a disk's
// partitions, named after the disk's device family.
#include "host/PartitionDeviceNames.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FormatAllocated.h"
#include "foundation/StringArray.h"
#include "host/DiskLists.h"
#include "linux/DeviceFamilies.h"
#include "linux/HostDeviceCalls.h"

namespace {

// True only for a non-empty run of ASCII digits: "12" passes, while "" and "3a" fail. It is the
// suffix test for names found through the wildcard pattern.
bool allDigits(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

}  // namespace

// There are two ways to name partitions. If the sink numbers them, each partition number is
// appended to the prefix, and the name is given only when that node exists. Otherwise prefix* is
// expanded, and each match that is the prefix followed only by digits goes to nameDisk. For a
// prefix P, "P3" is named, but "P" and "Px" are not.
void findPartitionDeviceNames(uint8_t diskNumber, PartitionNameSink* sink)
{
    const char* path = diskDeviceName(diskNumber);
    if (path == nullptr)
        return;
    // A disk of no known family gets no partition names.
    char* prefix = partitionDevicePrefix(path);
    if (prefix == nullptr)
        return;
    HostDeviceCalls* calls = currentHostDeviceCalls();
    size_t prefixLength = strlen(prefix);

    if (sink->namesPartitions()) {
        for (size_t i = 0; i < sink->partitionCount(); ++i) {
            char* name = formatAllocated("%s%u", prefix, sink->partitionNumber(i));
            if (calls->pathExists(name))
                sink->namePartition(i, name);
            free(name);
        }
    } else {
        char* pattern = formatAllocated("%s*", prefix);
        StringArray matches;
        calls->expandPattern(pattern, matches);
        for (size_t i = 0; i < matches.getSize(); ++i) {
            const char* match = matches[i];
            // The strncmp check makes sure the match really starts with the prefix before
            // allDigits looks at what comes after it.
            if (match != nullptr && strlen(match) > prefixLength &&
                strncmp(match, prefix, prefixLength) == 0 && allDigits(match + prefixLength))
                sink->nameDisk(match);
        }
        free(pattern);
    }
    // The prefix is owned here and freed whichever way the names were found. The names built in
    // the first branch are freed after each use.
    free(prefix);
}
