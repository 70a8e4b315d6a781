// KeptCursor.h -- a drawing by an object without the focus leaves the
// visible terminal cursor where the focused object put it.
#ifndef TARVELKIT_TUI_WIDGETS_KEPT_CURSOR_H
#define TARVELKIT_TUI_WIDGETS_KEPT_CURSOR_H

#include "tui/toolkit/ObjetEcran.h"

class KeptCursor
{
public:
    // Reads the cursor when the object has no focus and the cursor shows.
    explicit KeptCursor(ObjetEcran* object);
    // Puts the cursor back where it was read, if it was.
    void restore();

private:
    bool kept;
    int column;
    int line;
};

#endif
