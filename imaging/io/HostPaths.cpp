// HostPaths.cpp -- the seam between the mount table and the host system.
#include "imaging/io/HostPaths.h"

static HostPaths* currentHostPaths;

HostPaths::~HostPaths()
{
}

char* HostPaths::canonicalPath(IO_Driver* host, const char* path)
{
    return systemCanonicalPath(host, path);
}

char* HostPaths::deviceOfPath(IO_Driver* host, const char* path)
{
    return systemDeviceOfPath(host, path);
}

bool HostPaths::isRemovableMedium(IO_Driver* host, const char* path, bool* removable)
{
    return systemIsRemovableMedium(host, path, removable);
}

void HostPaths::listMountDirectories(StringArray& directories)
{
    systemListMountDirectories(directories);
}

void HostPaths::listMountedDevices(StringArray& devices)
{
    systemListMountedDevices(devices);
}

bool HostPaths::driveExists(char letter)
{
    return systemDriveExists(letter);
}

HostPaths* hostPaths()
{
    if (currentHostPaths != nullptr)
        return currentHostPaths;
    // Never destroyed: exit functions still reach it after static
    // destruction has begun.
    static HostPaths* system = new HostPaths();
    return system;
}

void setHostPaths(HostPaths* paths)
{
    currentHostPaths = paths;
}
