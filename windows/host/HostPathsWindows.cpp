// HostPathsWindows.cpp -- the Windows host's answers to the mount table's
// questions about host paths: drive letters, no mount table of devices.
#include "imaging/io/HostPaths.h"

#include "foundation/Allocation.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Standard.h"
#include "windows/devices/DriveLetters.h"

// Host paths are taken as given: the drive letter says all the mount
// table needs of them.
char* systemCanonicalPath(IO_Driver* /*host*/, const char* path)
{
    return duplicateString(path);
}

// The mount table names a host path's device by its drive itself.
char* systemDeviceOfPath(IO_Driver* /*host*/, const char* /*path*/)
{
    return nullptr;
}

bool systemIsRemovableMedium(IO_Driver* host, const char* path, bool* removable)
{
    return IO_Standard::isRemovableMedium(host, path, removable);
}

void systemListMountDirectories(StringArray& directories)
{
    ::listMountDirectories(directories);
}

// Windows mounts every volume under a letter; the letters' marks take the
// place of a mount table of devices.
void systemListMountedDevices(StringArray& /*devices*/)
{
}

bool systemDriveExists(char letter)
{
    return driveLetterExists(letter);
}
