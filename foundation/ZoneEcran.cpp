// ZoneEcran.cpp -- the screen rectangle's placing operations.
#include "foundation/UserInterface.h"

#include "foundation/Screen.h"

// Moves zone by an origin counted from 1: origin (1, 1) copies zone unchanged, while origin (5, 3)
// turns x1 3 into 7 and y1 2 into 4.
void ZoneEcran::offsetBy(int originColumn, int originLine, const ZoneEcran& zone)
{
    x1 = zone.x1 + originColumn - 1;
    y1 = zone.y1 + originLine - 1;
    x2 = zone.x2 + originColumn - 1;
    y2 = zone.y2 + originLine - 1;
}

// Corners are inclusive, so column 10 with width 3 gives x1 10 and x2 12.
void ZoneEcran::setFromPositionAndSize(int column, int line, int width, int height)
{
    x1 = column;
    y1 = line;
    x2 = column + width - 1;
    y2 = line + height - 1;
}
