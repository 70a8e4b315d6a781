// HostAbsolutePath.cpp -- which support names are paths of the Linux host.
#include "imaging/supports/Support_Bloc.h"

bool isHostAbsolutePath(const char* path)
{
    return path != nullptr && path[0] == '/' && path[1] != '/';
}
