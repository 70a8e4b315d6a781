// FatalStop.cpp -- fatal stops.
#include "foundation/FatalStop.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Console.h"
#include "foundation/ExitFunctions.h"

void fatalError(const char* text, unsigned flags, int status)
{
    int savedErrno = errno;
    runExitFunctions();
    if (text != nullptr && text[0] != '\0')
        printConsole("%s\n", text);
    if (flags & kFatalSystemError)
        printConsole("%s\n", strerror(savedErrno));
    exit(status);
}

void unexpectedCall(const char* name)
{
    printConsole("Unexpected call to\n\"%s\"\nfunction.\n", name);
    fatalError(nullptr, kFatalCallTree, 1);
}
