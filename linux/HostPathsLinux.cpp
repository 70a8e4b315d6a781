// HostPathsLinux.cpp -- the running Linux system's answers to the mount
// table's questions about host paths, given by the host driver.
#include "imaging/io/HostPaths.h"

#include "linux/IO_Standard.h"
#include "linux/MountTable.h"

char* HostPaths::canonicalPath(IO_Driver* host, const char* path)
{
    return IO_Standard::canonicalPath(host, path);
}

char* HostPaths::deviceOfPath(IO_Driver* host, const char* path)
{
    return IO_Standard::deviceOfPath(host, path);
}

bool HostPaths::isRemovableMedium(IO_Driver* host, const char* path, bool* removable)
{
    return IO_Standard::isRemovableMedium(host, path, removable);
}

void HostPaths::listMountDirectories(StringArray& directories)
{
    listEscapedMountDirectories(directories);
}

void HostPaths::listMountedDevices(StringArray& devices)
{
    ::listMountedDevices(devices);
}

bool HostPaths::driveExists(char /*letter*/)
{
    return false;
}
