// MountPointStub.cpp -- stand-in for the host mount table's mount-point
// match until the Linux layer delivers it; removed then.
#include "imaging/io/MountPointStub.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"

bool matchMountPoint(const char* path, const char* directory, char** best)
{
    size_t length = strlen(directory);
    if (length == 0 || strncmp(path, directory, length) != 0)
        return false;
    if (path[length] != '\0' && directory[length - 1] != '/' && path[length] != '/')
        return false;
    if (*best != nullptr && strlen(*best) >= length)
        return false;
    free(*best);
    *best = duplicateString(directory);
    return true;
}
