// ConsoleMountPathStub.cpp -- stand-in for the mount table's path
// operations that file choices without a driver go through, until the
// mount table exists: names split at their last '/', nothing mounted to
// list, names taken as typed.
#include "program/ConsoleUserInterface.h"

#include <cstring>

#include "foundation/Allocation.h"

// The directory part (owned; "." for a bare name, "/" for a name right
// under the root) and the last name; a trailing '/' is cut and reported.
char* ConsoleUserInterface::splitMountPath(const char* path, char** name, bool* trailingSlash)
{
    *name = nullptr;
    *trailingSlash = false;
    if (path == nullptr)
        return nullptr;
    char* copy = duplicateString(path);
    size_t length = strlen(copy);
    while (length > 1 && copy[length - 1] == '/') {
        copy[--length] = '\0';
        *trailingSlash = true;
    }
    char* slash = strrchr(copy, '/');
    if (slash == nullptr) {
        *name = copy;
        return duplicateString(".");
    }
    *name = duplicateString(slash + 1);
    while (slash > copy && slash[-1] == '/')
        --slash;
    if (slash == copy)
        slash[1] = '\0';
    else
        *slash = '\0';
    if ((*name)[0] == '\0')
        *trailingSlash = false;
    return copy;
}

IO_Dir* ConsoleUserInterface::openMountDirectory(const char*)
{
    return nullptr;
}

bool ConsoleUserInterface::checkMountAccess(const char*, unsigned)
{
    return false;
}

char* ConsoleUserInterface::makeMountPathAbsolute(const char* path)
{
    return path[0] != '\0' ? duplicateString(path) : nullptr;
}
