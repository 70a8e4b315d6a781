// IO_StandardStub.cpp -- stand-ins until the host mount table and the
// driver-type table land.
#include "linux/IO_StandardStub.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "linux/IO_Standard.h"

void registerStandardDriver()
{
}

char* canonicalizePath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    char* resolved = realpath(path, nullptr);
    if (resolved != nullptr)
        return resolved;
    return duplicateString(path);
}

char* findMountedDevice(const char* /*path*/)
{
    return nullptr;
}

StringArray& listMountDirectories(StringArray& directories)
{
    directories.removeAll();
    directories.add("/");
    return directories;
}
