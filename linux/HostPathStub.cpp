// HostPathStub.cpp -- stand-in until the mount table lands.
#include "linux/HostPathStub.h"

bool isHostAbsolutePath(const char* path)
{
    return path != nullptr && path[0] == '/' && path[1] != '/';
}
