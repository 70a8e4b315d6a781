// EnterError.cpp -- the message of a directory that cannot be entered.
#include "explore/windows/EnterError.h"

#include "explore/windows/WindowMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/toolkit/ObjetEcran.h"
#include "tui/widgets/MessageBoxes.h"

unsigned errorTextWidth()
{
    ZoneEcran screen = getScreenZone();
    // Takes the screen's inclusive column span less two and clamps it at zero. A screen from
    // column 0 to 79 gives 80 - 2 = 78, and a screen one or two columns wide gives 0.
    int columns = screen.x2 - screen.x1 + 1 - 2;
    return columns > 0 ? (unsigned)columns : 0;
}

void showErrorOver(ObjetEcran* window, const char* text)
{
    // The focus state is read before the box appears. Only a window that held the focus gets it
    // back, and one that had none is left as it was.
    bool focused = window->hasFocus();
    if (focused)
        window->loseFocus();
    showErrorBox(text);
    if (focused)
        window->takeFocus(kFocusLastFocused);
}

char* formatEnterError(IO_Driver* driver, const char* name)
{
    unsigned width = errorTextWidth();
    const char* format = messageText(msgUnableToEnterDirectory);
    if (driver != nullptr)
        return driver->formatErrorMessage(format, name, true, width);
    return IO_Wrapper::formatErrorMessage(format, name, true, width);
}
