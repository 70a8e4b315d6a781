// MountTableStandIns.cpp -- the mount table's questions on paths, for a
// test program that links the supports where no Windows body answers them:
// no path names a mount and no support is mounted. Built only while the
// Windows layer defines none of them (see tests/CMakeLists.txt).
#include <cstddef>

#include "imaging/io/IO_Wrapper.h"

bool IO_Wrapper::isSupportSystemMounted(Support_Bloc* /*support*/) { return false; }

bool IO_Wrapper::resolveMountedPath(const char* /*path*/, IO_Driver** driver, uint64_t* offset)
{
    if (driver != nullptr)
        *driver = nullptr;
    if (offset != nullptr)
        *offset = 0;
    return false;
}

IO_Driver* IO_Wrapper::getDriverForChange(const char* /*path*/, const char** rest)
{
    if (rest != nullptr)
        *rest = nullptr;
    return nullptr;
}

char* IO_Wrapper::deviceOfPath(const char* /*path*/) { return nullptr; }

char* IO_Wrapper::getRootOf(const char* /*path*/, char** canonical)
{
    if (canonical != nullptr)
        *canonical = nullptr;
    return nullptr;
}
