// SystemHomeDirectory.cpp -- the Windows directory: the parent of the
// system directory, which every Windows reports.
#include "host/SystemHomeDirectory.h"

#include <windows.h>
#include <cstring>

char* systemHomeDirectory()
{
    char path[261];
    UINT length = GetSystemDirectoryA(path, sizeof(path));
    if (length == 0 || length > 260)
        return nullptr;
    // A separator that is the first character is the root's own.
    char* last = strrchr(path, '\\');
    if (last != nullptr && last != path)
        *last = '\0';
    return strdup(path);
}
