// BlockDevicePath.cpp -- block device paths with canonicalize_file_name(3)
// and lstat(2).
#include "host/BlockDevicePath.h"

#include <cstdlib>
#include <sys/stat.h>

// Resolves links first, then lstat checks that the resolved path is a block node. The result is
// returned for the caller to free, or null when the check fails.
char* canonicalBlockDevicePath(const char* path)
{
    char* canonical = canonicalize_file_name(path);
    struct stat status;
    if (canonical != nullptr && lstat(canonical, &status) == 0 && S_ISBLK(status.st_mode))
        return canonical;
    free(canonical);
    return nullptr;
}
