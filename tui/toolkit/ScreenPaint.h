// ScreenPaint.h -- the few drawing steps windows share: blank rectangles
// and one line of text, in the current colours, mouse input suspended.
#ifndef TARVELKIT_TUI_TOOLKIT_SCREEN_PAINT_H
#define TARVELKIT_TUI_TOOLKIT_SCREEN_PAINT_H

#include <cstddef>

#include "foundation/UserInterface.h"

// Spaces over the rectangle (screen coordinates); an empty one draws nothing.
void paintBlanks(const ZoneEcran& area);
// A line of width cells at column, line: blanks with the printable form of
// text (null: none) from offset on, cut at the width.
void paintTextLine(int column, int line, int width, int offset, const char* text);

// At most length bytes of text (fewer at its end) written at column, line.
void paintPiece(int column, int line, const char* text, size_t length);
// The display width of a text as measured for widgets: the widest of its
// lines, and how many lines it has (a last line without a line end
// counts; a final line end adds none). Null or empty: 0 and 0.
void measureText(const char* text, int* width, int* lines);

#endif
