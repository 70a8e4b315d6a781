// ScreenRects.cpp -- saving, restoring, moving and clearing screen cells.
#include <cstdlib>
#include <cstring>

#include "foundation/Screen.h"
#include "linux/screen/ScreenState.h"
#include "tui/screen/CellWriter.h"

void writeBlanks(int count)
{
    static const char kBlanks[] = "                                                                ";
    const int chunk = (int)sizeof(kBlanks) - 1;
    for (int done = 0; done < count; done += chunk) {
        int length = count - done < chunk ? count - done : chunk;
        screenWriter()->writeText(kBlanks, (size_t)length, screenState.wide);
    }
}

void saveScreenRect(int x1, int y1, int x2, int y2, void* buffer)
{
    CellWriter* writer = screenWriter();
    size_t cellBytes = (size_t)writer->cellBytes();
    char* cell = (char*)buffer;
    for (int line = y1; line <= y2; ++line)
        for (int column = x1; column <= x2; ++column, cell += cellBytes) {
            writer->moveTo(column, line);
            writer->readCell(cell);
        }
}

// Each cell keeps its own attributes: the writer's are cleared meanwhile.
void restoreScreenRect(int x1, int y1, int x2, int y2, const void* buffer)
{
    applyPendingResize();
    CellWriter* writer = screenWriter();
    size_t cellBytes = (size_t)writer->cellBytes();
    const char* cell = (const char*)buffer;
    writer->pushAttributes();
    for (int line = y1; line <= y2; ++line)
        for (int column = x1; column <= x2; ++column, cell += cellBytes) {
            writer->moveTo(column, line);
            writer->writeCell(cell);
        }
    writer->popAttributes();
    writer->refresh();
}

// The old place keeps its cells.
bool moveScreenRect(int x1, int y1, int x2, int y2, int dx, int dy)
{
    bool inside = (dx < 0 ? x1 - 1 >= -dx : x2 + dx <= screenColumns)
                  && (dy < 0 ? y1 - 1 >= -dy : y2 + dy <= screenLines);
    if (!inside || x2 < x1 || y2 < y1)
        return false;
    size_t cells = (size_t)(x2 - x1 + 1) * (size_t)(y2 - y1 + 1);
    // A screen save can be done without: a failure is no fatal stop.
    void* buffer = malloc(cells * (size_t)screenCellBytes());
    if (buffer == nullptr)
        return false;
    saveScreenRect(x1, y1, x2, y2, buffer);
    restoreScreenRect(x1 + dx, y1 + dy, x2 + dx, y2 + dy, buffer);
    free(buffer);
    return true;
}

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
