// LogFilesystem.cpp -- the log file's and the final flush's way to the
// filesystem interface, through the hooks it installs.
#include "foundation/LogFilesystem.h"

// Constant-initialised, so hooks installed during static initialisation
// are never overwritten.
static const T_LogFilesystemHooks* installedHooks = nullptr;

void setLogFilesystemHooks(const T_LogFilesystemHooks* hooks)
{
    installedHooks = hooks;
}

size_t writeLogBytes(IO_File* file, const char* bytes, size_t length)
{
    return installedHooks->writeBytes(file, bytes, length);
}

const char* logLineSeparator(IO_File* file)
{
    return installedHooks->lineSeparator(file);
}

void closeLogFile(IO_File* file)
{
    installedHooks->closeFile(file);
}

bool isAnyDriverMounted()
{
    return installedHooks != nullptr && installedHooks->anyDriverMounted();
}

bool flushAllFilesystems(LogErrorCallback callback)
{
    return installedHooks == nullptr || installedHooks->flushAll(callback);
}
