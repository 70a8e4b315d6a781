// EnterError.cpp -- the message of a directory that cannot be entered.
#include "explore/windows/EnterError.h"

#include "explore/windows/WindowMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "tui/screen/ScreenBackEnd.h"

char* formatEnterError(IO_Driver* driver, const char* name)
{
    ZoneEcran screen = getScreenZone();
    int columns = screen.x2 - screen.x1 + 1 - 2;
    unsigned width = columns > 0 ? (unsigned)columns : 0;
    const char* format = messageText(msgUnableToEnterDirectory);
    if (driver != nullptr)
        return driver->formatErrorMessage(format, name, true, width);
    return IO_Wrapper::formatErrorMessage(format, name, true, width);
}
