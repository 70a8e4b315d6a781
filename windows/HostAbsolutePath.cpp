// HostAbsolutePath.cpp -- which support names are paths of the Windows
// host: drive names ("C:") and "\\?\" paths. The mount table's own drives
// are numbered ("0:"), so they are left out.
#include "imaging/supports/Support_Bloc.h"

#include <cstring>

bool isHostAbsolutePath(const char* path)
{
    if (path == nullptr)
        return false;
    if (path[0] >= 'A' && path[0] <= 'z' && path[1] == ':')
        return true;
    return strncmp(path, "\\\\?\\", 4) == 0;
}
