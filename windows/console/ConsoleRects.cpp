// ConsoleRects.cpp -- saving and restoring rectangles of cells.

#include "tui/screen/CellWriter.h"
#include "windows/console/ConsoleCellWriter.h"
#include "windows/console/ConsoleScreenState.h"

// The console moves whole rectangles; a test's writer goes cell by cell.
void saveScreenRect(int x1, int y1, int x2, int y2, void* buffer)
{
    if (drawingOnConsole()) {
        consoleCellWriter()->readRect(x1, y1, x2, y2, buffer);
        return;
    }
    readCellRect(screenWriter(), x1, y1, x2, y2, buffer);
}

void restoreScreenRect(int x1, int y1, int x2, int y2, const void* buffer)
{
    if (drawingOnConsole()) {
        consoleCellWriter()->writeRect(x1, y1, x2, y2, buffer);
        return;
    }
    writeCellRect(screenWriter(), x1, y1, x2, y2, buffer);
}
