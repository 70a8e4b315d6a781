// ConsoleDirectoryListingStub.cpp -- stand-in for the directory listing and
// the absolute names of the file choices until the filesystem interface
// exists: nothing is listed and names are taken as typed.
#include "program/ConsoleUserInterface.h"

#include "foundation/Allocation.h"

bool ConsoleUserInterface::listDirectory(const char*, bool, IO_Driver*)
{
    return false;
}

char* ConsoleUserInterface::absolutePath(IO_Driver*, const char* input)
{
    return input[0] != '\0' ? duplicateString(input) : nullptr;
}
