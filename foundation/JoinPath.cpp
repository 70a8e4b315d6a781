// JoinPath.cpp -- joining a directory and a name.
#include "foundation/JoinPath.h"

#include <cstring>

#include "foundation/Allocation.h"

char* joinPath(const char* directory, const char* name, bool rootWhenEmpty)
{
    if (name == nullptr)
        return duplicateString(directory);
    if (directory == nullptr)
        return duplicateString(name);

    size_t directoryLength = strlen(directory);
    char* path = (char*)allocMemory(directoryLength + strlen(name) + 2);
    const char* separator = "";
    if (directoryLength == 0) {
        if (rootWhenEmpty && name[0] != '/')
            separator = "/";
    } else if (directory[directoryLength - 1] == '/') {
        if (name[0] == '/')
            ++name;
    } else if (name[0] != '/') {
        separator = "/";
    }
    strcpy(path, directory);
    strcat(path, separator);
    strcat(path, name);
    return path;
}
