// ScreenRects.cpp -- saving, restoring and clearing screen cells.
#include "foundation/Screen.h"
#include "linux/screen/ScreenState.h"
#include "tui/screen/CellWriter.h"

void writeBlanks(int count)
{
    // Blanks go out in chunks of this string's length; with a chunk of c, a count of 2c+5 writes
    // c, c and 5, and a count of zero or less writes nothing.
    static const char kBlanks[] = "                                                                ";
    const int chunk = (int)sizeof(kBlanks) - 1;
    for (int done = 0; done < count; done += chunk) {
        int length = count - done < chunk ? count - done : chunk;
        screenWriter()->writeText(kBlanks, (size_t)length, screenState.wide);
    }
}

void saveScreenRect(int x1, int y1, int x2, int y2, void* buffer)
{
    // The buffer needs cellBytes() bytes per cell of the inclusive rectangle.
    readCellRect(screenWriter(), x1, y1, x2, y2, buffer);
}

// Each cell keeps its own attributes: the writer's are cleared meanwhile.
void restoreScreenRect(int x1, int y1, int x2, int y2, const void* buffer)
{
    applyPendingResize();
    CellWriter* writer = screenWriter();
    writer->pushAttributes();
    writeCellRect(writer, x1, y1, x2, y2, buffer);
    writer->popAttributes();
    writer->refresh();
}


// Only the zone is blanked, line by line, in the current colours, and screenState's cursor
// position is left unchanged.
void clearScreen()
{
    CellWriter* writer = screenWriter();
    const ZoneEcran& zone = screenState.zone;
    for (int line = zone.y1; line <= zone.y2; ++line) {
        writer->moveTo(zone.x1, line);
        writeBlanks(zone.x2 - zone.x1 + 1);
    }
    writer->refresh();
}
