// HostPathsLinux.cpp -- the running Linux system's answers to the mount
// table's questions about host paths, given by the host driver.
#include "imaging/io/HostPaths.h"

#include "linux/IO_Standard.h"
#include "linux/MountTable.h"

char* systemCanonicalPath(IO_Driver* host, const char* path)
{
    return IO_Standard::canonicalPath(host, path);
}

char* systemDeviceOfPath(IO_Driver* host, const char* path)
{
    return IO_Standard::deviceOfPath(host, path);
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
