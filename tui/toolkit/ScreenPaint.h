// ScreenPaint.h -- the few drawing steps windows share: blank rectangles
// and one line of text, in the current colours, mouse input suspended.
#ifndef TARVELKIT_TUI_TOOLKIT_SCREEN_PAINT_H
#define TARVELKIT_TUI_TOOLKIT_SCREEN_PAINT_H

#include "foundation/UserInterface.h"

// Spaces over the rectangle (screen coordinates); an empty one draws nothing.
void paintBlanks(const ZoneEcran& area);
// A line of width cells at column, line: blanks with the printable form of
// text (null: none) from offset on, cut at the width.
void paintTextLine(int column, int line, int width, int offset, const char* text);

#endif
