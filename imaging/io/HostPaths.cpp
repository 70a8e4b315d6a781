// HostPaths.cpp -- the seam between the mount table and the host system.
#include "imaging/io/HostPaths.h"

static HostPaths* currentHostPaths;

HostPaths::~HostPaths()
{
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
