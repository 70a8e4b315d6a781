// KeptCursor.cpp -- the cursor put back after a drawing.
#include "tui/widgets/KeptCursor.h"

#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"

// Reads the cursor position only when the object lacks the focus and the cursor shows; restore
// then moves it back there, with mouse input suspended during the move.
KeptCursor::KeptCursor(ObjetEcran* object) : kept(false), column(0), line(0)
{
    if (object->hasFocus() || getCursorShape() == kCursorHidden)
        return;
    kept = true;
    getCursorPosition(&column, &line);
}

void KeptCursor::restore()
{
    if (!kept)
        return;
    suspendMouseInput();
    moveCursor(column, line);
    resumeMouseInput();
}
