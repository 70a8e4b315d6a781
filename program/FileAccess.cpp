// FileAccess.cpp -- file operations by driver or through the mount table.
#include "program/FileAccess.h"

#include "foundation/UserInterface.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"

bool FileAccess::checkAccess(const char* name, unsigned access)
{
    // Each operation goes to the driver when one is set, and to IO_Wrapper otherwise.
    return driver != nullptr ? driver->checkAccess(name, access)
                             : IO_Wrapper::checkAccess(name, access);
}

IO_File* FileAccess::open(const char* name, unsigned mode)
{
    return driver != nullptr ? driver->openFile(name, mode, nullptr, nullptr)
                             : IO_Wrapper::openFile(name, mode, nullptr, nullptr);
}

bool FileAccess::close(IO_File** file)
{
    return driver != nullptr ? driver->closeFile(file) : IO_Wrapper::closeFile(file);
}

uint64_t FileAccess::freeSize(const char* name)
{
    return driver != nullptr ? driver->getFreeSize(name) : IO_Wrapper::getFreeSize(name);
}

char* FileAccess::errorMessage(const char* format, const char* name)
{
    // The width is taken once and passed to whichever formatter is chosen.
    unsigned width = messageWidth();
    if (driver != nullptr)
        return driver->formatErrorMessage(format, name, true, width);
    return IO_Wrapper::formatErrorMessage(format, name, true, width);
}

unsigned messageWidth()
{
    // Zero without an interface.
    if (currentUserInterface == nullptr)
        return 0;
    ZoneEcran area = currentUserInterface->getScreenArea();
    // Two columns narrower than the area's span: an area from 1 to 80 gives 78; a result not above
    // zero becomes 0.
    int width = area.x2 - area.x1 - 1;
    return width > 0 ? (unsigned)width : 0;
}
