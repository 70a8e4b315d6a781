// DriveChoiceLine.cpp -- drive lines of the file dialogs.
#include "program/backupset/DriveChoiceLine.h"

#include <cstring>

#include "foundation/FormatAllocated.h"

char* formatDriveLine(const char* path, const char* sizeText)
{
    size_t length = strlen(path);
    int width;
    // The size text is meant to end at column 29. For example, a 3-character path gets width 17
    // (11 + 1 + 17 = 29), and a 20-character path gets 8 (20 + 1 + 8 = 29). From 28 characters on,
    // width 1 leaves only the single blank.
    if (length <= 11)
        width = 17;
    else if (length <= 27)
        width = (int)(28 - length);
    else
        width = 1;
    return formatAllocated("%-11s %*s", path, width, sizeText);
}
