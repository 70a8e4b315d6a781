// HostPathsStub.cpp -- stand-in until the host filesystem driver exists:
// the host's paths answer as on a host without a mount table.
#include "imaging/io/HostPaths.h"

#include <cerrno>

#include "foundation/Allocation.h"
#include "imaging/io/IO_Driver.h"

char* HostPaths::canonicalPath(IO_Driver* /*host*/, const char* path)
{
    return path != nullptr ? duplicateString(path) : nullptr;
}

char* HostPaths::deviceOfPath(IO_Driver* /*host*/, const char* /*path*/)
{
    return nullptr;
}

bool HostPaths::isRemovableMedium(IO_Driver* host, const char* /*path*/, bool* removable)
{
    if (removable != nullptr)
        *removable = false;
    if (host != nullptr)
        host->errorCode = ENODEV;
    return false;
}

void HostPaths::listMountDirectories(StringArray& directories)
{
    directories.removeAll();
}
