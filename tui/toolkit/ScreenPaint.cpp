// ScreenPaint.cpp -- blank rectangles and text lines for the windows.
#include "tui/toolkit/ScreenPaint.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"

// Each line of the area goes through paintTextLine with null text. An area whose y2 is below its
// y1 draws nothing. One whose x2 is left of its x1 gives a width of 0 or less, which paintTextLine
// returns on.
void paintBlanks(const ZoneEcran& area)
{
    for (int line = area.y1; line <= area.y2; ++line)
        paintTextLine(area.x1, line, area.x2 - area.x1 + 1, 0, nullptr);
}

void paintTextLine(int column, int line, int width, int offset, const char* text)
{
    if (width <= 0)
        return;
    char* cells = static_cast<char*>(allocMemory((size_t)width + 1));
    memset(cells, ' ', (size_t)width);
    cells[width] = '\0';
    // An offset at or past the width leaves the line all blanks.
    if (text != nullptr && offset < width) {
        size_t room = (size_t)(width - offset);
        // The printable form may take up to four bytes per remaining cell plus 15. Only its first
        // room bytes are copied, so a text longer than the rest of the line is cut at the width.
        char* printable = static_cast<char*>(allocMemory(room * 4 + 16));
        toPrintableText(text, room * 4 + 15, true, printable);
        size_t length = strlen(printable);
        memcpy(cells + offset, printable, length < room ? length : room);
        free(printable);
    }
    // Mouse input is suspended only around the cursor move and the print. It is resumed before the
    // buffer is freed.
    suspendMouseInput();
    moveCursor(column, line);
    printScreen("%s", cells);
    resumeMouseInput();
    free(cells);
}

void paintPiece(int column, int line, const char* text, size_t length)
{
    // strnlen stops at a terminator inside length, so a shorter text writes only up to its end.
    // The copy gets its own terminator because text need not have one within length.
    size_t available = strnlen(text, length);
    char* piece = static_cast<char*>(allocMemory(available + 1));
    memcpy(piece, text, available);
    piece[available] = '\0';
    suspendMouseInput();
    moveCursor(column, line);
    printScreen("%s", piece);
    resumeMouseInput();
    free(piece);
}

void measureText(const char* text, int* width, int* lines)
{
    *width = 0;
    *lines = 0;
    if (text == nullptr)
        return;
    const char* start = text;
    // Trace: "ab\ncde" gives width 3 and 2 lines. "ab\n" stops at the terminator right after the
    // line end, giving width 2 and 1 line. "\n" counts one line of width 0.
    for (const char* p = text;; ++p) {
        if (*p != '\n' && *p != '\0')
            continue;
        if (*p == '\0' && p == start)
            break;
        int lineWidth = stringDisplayWidthN(start, (size_t)(p - start));
        if (lineWidth > *width)
            *width = lineWidth;
        ++*lines;
        if (*p == '\0')
            break;
        start = p + 1;
    }
}
