// HostPathsLinux.cpp -- the running Linux system's answers to the mount
// table's questions about host paths, given by the host driver.
#include "imaging/io/HostPaths.h"

#include "imaging/io/IO_Standard.h"
#include "linux/MountTable.h"
#include "linux/StandardHostPaths.h"

char* systemCanonicalPath(IO_Driver* host, const char* path)
{
    return canonicalHostPath(host, path);
}

char* systemDeviceOfPath(IO_Driver* host, const char* path)
{
    return hostDeviceOfPath(host, path);
}

bool systemIsRemovableMedium(IO_Driver* host, const char* path, bool* removable)
{
    return IO_Standard::isRemovableMedium(host, path, removable);
}

void systemListMountDirectories(StringArray& directories)
{
    listEscapedMountDirectories(directories);
}

void systemListMountedDevices(StringArray& devices)
{
    ::listMountedDevices(devices);
}

bool systemDriveExists(char /*letter*/)
{
    return false;
}
