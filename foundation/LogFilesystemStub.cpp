// LogFilesystemStub.cpp -- stand-in until the filesystem interface exists:
// no file can be opened yet, so no log is ever attached, no driver is
// mounted and there is nothing to write back.
#include "foundation/LogFilesystem.h"

#include "foundation/FatalStop.h"

size_t writeLogBytes(IO_File*, const char*, size_t)
{
    unexpectedCall("size_t writeLogBytes(IO_File*, const char*, size_t)");
}

const char* logLineSeparator(IO_File*)
{
    unexpectedCall("const char* logLineSeparator(IO_File*)");
}

void closeLogFile(IO_File*)
{
    unexpectedCall("void closeLogFile(IO_File*)");
}

bool isAnyDriverMounted()
{
    return false;
}

bool flushAllFilesystems(LogErrorCallback)
{
    return true;
}
