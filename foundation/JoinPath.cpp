// JoinPath.cpp -- joining a directory and a name.
#include "foundation/JoinPath.h"

#include <cstring>

#include "foundation/Allocation.h"
#include "host/PathSeparator.h"

char* joinPath(const char* directory, const char* name, bool rootWhenEmpty)
{
    return joinPathWith(directory, name, rootWhenEmpty, kHostPathSeparator);
}

char* joinPathWith(const char* directory, const char* name, bool rootWhenEmpty, char separator)
{
    // A null side returns a copy of the other side, with no separator logic.
    if (name == nullptr)
        return duplicateString(directory);
    if (directory == nullptr)
        return duplicateString(name);

    size_t directoryLength = strlen(directory);
    // Room for both texts, one added separator and the NUL; the separator byte goes unused when
    // none is added.
    char* path = (char*)allocMemory(directoryLength + strlen(name) + 2);
    bool addSeparator = false;
    if (directoryLength == 0) {
        // With '/' and rootWhenEmpty: ("", "a") gives "/a"; ("", "/a") gives "/a" unchanged;
        // without rootWhenEmpty ("", "a") gives "a".
        addSeparator = rootWhenEmpty && name[0] != separator;
    } else if (directory[directoryLength - 1] == separator) {
        // Both sides carry a separator: ("d/", "/a") skips one, giving "d/a"; only one leading
        // separator of name is skipped.
        if (name[0] == separator)
            ++name;
    } else {
        // ("d", "a") gives "d/a"; ("d", "/a") keeps name's own separator.
        addSeparator = name[0] != separator;
    }
    memcpy(path, directory, directoryLength);
    size_t at = directoryLength;
    if (addSeparator)
        path[at++] = separator;
    strcpy(path + at, name);
    return path;
}
