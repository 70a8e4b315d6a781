// ScreenRectMove.cpp -- moving a rectangle of cells on the screen, through
// the back end's save and restore.
#include <cstdlib>

#include "tui/screen/ScreenBackEnd.h"

// The old place keeps its cells.
bool moveScreenRect(int x1, int y1, int x2, int y2, int dx, int dy)
{
    ZoneEcran zone = getScreenZone();
    if (x2 < x1 || y2 < y1 || x1 + dx < zone.x1 || x2 + dx > zone.x2 || y1 + dy < zone.y1 || y2 + dy > zone.y2)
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
