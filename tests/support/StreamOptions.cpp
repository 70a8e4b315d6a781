// StreamOptions.cpp -- the options object for tests of streams.
#include "support/StreamOptions.h"

bool StreamOptions::getFilesystem(int* type)
{
    // A negative value means no filesystem was given, and *type is then left untouched.
    if (filesystem < 0)
        return false;
    *type = filesystem;
    return true;
}

void StreamOptions::setFilesystem(int type, int setting)
{
    recordedType = type;
    recordedSetting = setting;
}

void StreamOptions::setWithoutSwap(bool on, const char* directory)
{
    withoutSwap = on ? 1 : 0;
    // A null directory is stored as "(null)", so tests can tell it from an empty one.
    swapDirectory = directory != nullptr ? directory : "(null)";
}

bool StreamOptions::getRawFile(char** name, bool*)
{
    // A raw file is never offered, and the name is cleared for the caller.
    if (name != nullptr)
        *name = nullptr;
    return false;
}
