// HostPathsStandIns.cpp -- the host's answers on its own paths, for a test
// program that links the supports where no Windows body gives them: no
// path is canonical, removable or a device, nothing is mounted. Built only
// while the Windows layer defines none of them (see tests/CMakeLists.txt).
#include "foundation/StringArray.h"
#include "imaging/io/HostPaths.h"

char* HostPaths::canonicalPath(IO_Driver* /*host*/, const char* /*path*/) { return nullptr; }
char* HostPaths::deviceOfPath(IO_Driver* /*host*/, const char* /*path*/) { return nullptr; }

bool HostPaths::isRemovableMedium(IO_Driver* /*host*/, const char* /*path*/, bool* removable)
{
    *removable = false;
    return false;
}

void HostPaths::listMountDirectories(StringArray& /*directories*/) {}
void HostPaths::listMountedDevices(StringArray& /*devices*/) {}
