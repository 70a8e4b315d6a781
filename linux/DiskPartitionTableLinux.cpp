// DiskPartitionTableLinux.cpp -- the Linux device nodes of a disk's
// partitions, named after the disk's device family.
#include "imaging/supports/Disque.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FormatAllocated.h"
#include "foundation/StringArray.h"
#include "host/DiskLists.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/Partition.h"
#include "linux/DeviceFamilies.h"
#include "linux/HostDeviceCalls.h"

namespace {

// True only for a non-empty run of ASCII digits. Because an empty string is refused, a match equal
// to the bare prefix is never taken as a partition.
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

void Disque::mapPartitionDevices(T_PartitionList* partitions)
{
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    // Only an options object whose setting is false skips the mapping; with no options object the
    // names are still mapped.
    if (options != nullptr && !options->getUsePartitionDevices())
        return;
    // A list that is given but empty has nothing to name. A null list means the partitions are
    // found by globbing the prefix instead.
    if (partitions != nullptr && partitions->getSize() == 0)
        return;
    const char* path = diskDeviceName(diskNumber);
    if (path == nullptr)
        return;
    // A disk of no known family gets no partition names.
    char* prefix = partitionDevicePrefix(path);
    if (prefix == nullptr)
        return;
    HostDeviceCalls* calls = currentHostDeviceCalls();
    size_t prefixLength = strlen(prefix);

    if (partitions != nullptr) {
        for (size_t i = 0; i < partitions->getSize(); ++i) {
            Partition* partition = (*partitions)[i];
            // Each listed partition's node is the prefix followed by its number in decimal, so
            // partition 3 gives the prefix plus "3". The name is added only if pathExists finds
            // that node.
            char* name = formatAllocated("%s%u", prefix, (unsigned)partition->getNumber());
            if (calls->pathExists(name))
                partition->addName(name, true);
            free(name);
        }
    } else {
        // With no list, each path matching prefix* is kept only if the rest after the prefix is
        // all digits, so the prefix plus "12" is added and the prefix plus "12a" is not. These
        // names go on the disk itself with false.
        char* pattern = formatAllocated("%s*", prefix);
        StringArray matches;
        calls->expandPattern(pattern, matches);
        for (size_t i = 0; i < matches.getSize(); ++i) {
            const char* match = matches[i];
            if (match != nullptr && strlen(match) > prefixLength &&
                strncmp(match, prefix, prefixLength) == 0 && allDigits(match + prefixLength))
                addName(match, false);
        }
        free(pattern);
    }
    // The prefix and the pattern are owned allocations and are freed on every path that reaches
    // them.
    free(prefix);
}
