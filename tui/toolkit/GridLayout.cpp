// GridLayout.cpp -- the grid of equal cells.
#include "tui/toolkit/GridLayout.h"

#include "tui/screen/ScreenBackEnd.h"
#include "tui/toolkit/Groupe.h"

namespace {

// Rounds up; a divisor of zero or less gives a back unchanged. For example, divideUp(7, 3) = (7 +
// 2) / 3 = 3.
long divideUp(long a, long b)
{
    return b <= 0 ? a : (a + b - 1) / b;
}

// The length of n cells with n - 1 gaps between them.
long spanOf(long n, long cell, long gap)
{
    // For example, 3 cells of 10 with a gap of 2 give 3 * 12 - 2 = 34. A count of 0 gives -gap.
    return n * (cell + gap) - gap;
}

// n cells too long for avail: cells shrink to fit with their gap, or
// without any gap once the gap is no shorter than a cell.
void shrinkCells(long avail, long n, long* cell, long* gap, long* used)
{
    *cell = (avail + *gap) / n;
    // For example, avail 20, n 3 and gap 2 give cell (20 + 2) / 3 = 7; the gap is shorter, so cell
    // becomes 5 and used is 19. With avail 10 and gap 4, cell is 14 / 3 = 4, which is not longer
    // than the gap, so gap becomes 0, cell 3 and used 9.
    if (*gap < *cell) {
        *cell -= *gap;
    } else {
        *gap = 0;
        *cell = avail / n;
    }
    *used = spanOf(n, *cell, *gap);
}

// Stretched cells share the space left.
void stretchCells(long avail, long n, long* cell, long gap, long* used)
{
    *cell += (avail - *used) / n;
    *used = spanOf(n, *cell, gap);
}

}  // namespace

// Starts as one row and one column of empty cells, not yet computed.
GridLayout::GridLayout(uint32_t givenMinColumns, uint32_t givenMaxColumns, bool givenStretchH,
                       bool givenStretchV, uint32_t givenColumnGap, uint32_t givenRowGap)
    : Layout(false), minColumns(givenMinColumns), maxColumns(givenMaxColumns),
      columnGap(givenColumnGap), rowGap(givenRowGap), rows(1), columns(1), cellWidth(0),
      cellHeight(0), computed(false), stretchHorizontally(givenStretchH),
      stretchVertically(givenStretchV), skipNextReset(false)
{
}

// Caps n at maxColumns, then raises it to minColumns only when the group has enough children, and
// never lets it fall below 1. For example, with minColumns 3, n 2 and five children the result is
// 3; with two children it is 2.
uint32_t GridLayout::columnsFor(uint32_t n)
{
    if (maxColumns != 0 && maxColumns < n)
        n = maxColumns;
    size_t children = group != nullptr ? group->getChildCount() : 0;
    if (minColumns != 0 && n < minColumns && children >= minColumns)
        return minColumns;
    return n > 0 ? n : 1;
}

// Every cell takes the largest preferred width and the largest preferred height among the
// children. computed is never set here, only by keepGrid, so each call before a placement computes
// the grid again.
void GridLayout::computeGrid(uint32_t width, uint32_t height)
{
    if (computed || group == nullptr)
        return;
    long count = (long)group->getChildCount();
    cellWidth = cellHeight = 0;
    for (long i = 0; i < count; ++i) {
        ObjetEcran* child = group->getChild((size_t)i);
        if (child->getPreferredWidth() > cellWidth)
            cellWidth = child->getPreferredWidth();
        if (child->getPreferredHeight() > cellHeight)
            cellHeight = child->getPreferredHeight();
    }
    // First try one column per child, within the column counts. If that is too wide, take as many
    // columns as fit: width 30, cell 8 and gap 2 give (30 + 2) / (2 + 8) = 3.
    columns = columnsFor((uint32_t)count);
    if ((long)width < spanOf(columns, cellWidth, columnGap))
        columns = columnsFor((uint32_t)(((long)width + columnGap) / ((long)columnGap + cellWidth)));
    rows = (uint32_t)divideUp(count, columns);
    if (rows < 1)
        rows = 1;
    // Too tall: the rows that fit set a row count, the columns grow so that rows * columns covers
    // every child, and the rows are then counted again for those columns.
    if ((long)height < spanOf(rows, cellHeight, rowGap)) {
        rows = (uint32_t)(((long)height + rowGap) / ((long)rowGap + cellHeight));
        if (rows < 1)
            rows = 1;
        columns = columnsFor((uint32_t)divideUp(count, rows));
        rows = (uint32_t)divideUp(count, columns);
        if (rows < 1)
            rows = 1;
    }
}

// Swallows exactly one reset, the one that follows a placement, so the grid it kept serves the
// other axis's placement.
void GridLayout::reset()
{
    if (skipNextReset) {
        skipNextReset = false;
        return;
    }
    Layout::reset();
    computed = false;
}

void GridLayout::keepGrid()
{
    computed = true;
    skipNextReset = true;
}

uint32_t GridLayout::computeMinWidth()
{
    return overlayMinWidth();
}

// The tallest minimum height times the row count. There is one row unless maxColumns forces more:
// seven children, maxColumns 3, tallest 2 and rowGap 1 give 3 rows and 3 * 3 - 1 = 8.
uint32_t GridLayout::computeMinHeight()
{
    size_t count = group != nullptr ? group->getChildCount() : 0;
    if (count == 0)
        return Layout::computeMinHeight();
    uint32_t tallest = 0;
    for (size_t i = 0; i < count; ++i)
        if (group->getChild(i)->getMinHeight() > tallest)
            tallest = group->getChild(i)->getMinHeight();
    long rowCount = maxColumns != 0 && maxColumns < count ? divideUp((long)count, maxColumns) : 1;
    return (uint32_t)spanOf(rowCount, tallest, rowGap);
}

uint32_t GridLayout::computePreferredWidth()
{
    if (group == nullptr || group->getChildCount() == 0)
        return Layout::computePreferredWidth();
    // The preferred size is computed against the screen zone's far corner, not the group's own
    // zone.
    ZoneEcran screen = getScreenZone();
    computeGrid((uint32_t)screen.x2, (uint32_t)screen.y2);
    return (uint32_t)spanOf(columns, cellWidth, columnGap);
}

uint32_t GridLayout::computePreferredHeight()
{
    if (group == nullptr || group->getChildCount() == 0)
        return Layout::computePreferredHeight();
    ZoneEcran screen = getScreenZone();
    computeGrid((uint32_t)screen.x2, (uint32_t)screen.y2);
    return (uint32_t)spanOf(rows, cellHeight, rowGap);
}

// The group places itself first. A grid that does not fit its width is computed again for that
// width if none is kept; if it still does not fit, or was kept, the cells shrink.
void GridLayout::placeChildrenHorizontally(int column, int width)
{
    plainPlaceHorizontally(column, width);
    long count = group != nullptr ? (long)group->getChildCount() : 0;
    if (count == 0)
        return;
    // A grid kept from the other axis's placement is the one to fill, even
    // when the cached preferred size was taken for another grid.
    long used = computed ? spanOf(columns, cellWidth, columnGap) : (long)preferredWidth();
    long gap = columnGap;
    long cell = cellWidth;
    long avail = group->zoneWidth();
    if (avail < used) {
        bool fits = false;
        if (!computed) {
            computeGrid((uint32_t)avail, (uint32_t)getScreenZone().y2);
            used = spanOf(columns, cell, gap);
            fits = used <= avail;
        }
        if (!fits)
            shrinkCells(avail, columns, &cell, &gap, &used);
    }
    if (stretchHorizontally)
        stretchCells(avail, columns, &cell, gap, &used);
    long spare = avail - used;
    long offset = 0;
    uint8_t groupFlags = group->getFlags();
    // Centred: the spare space is cut into columns + 1 shares, one added to each gap and one plus
    // half the remainder before the first cell. For example, avail 40 and used 34 give spare 6,
    // share 1, gap 3 and offset 1 + 1 = 2. Without a flag, the spare space widens the gaps so the
    // row fills the width.
    if ((groupFlags & kFlagCentreHorizontally) != 0) {
        long share = spare / (columns + 1);
        gap += share;
        offset = share + (spare % (columns + 1)) / 2;
    } else if ((groupFlags & kFlagAlignRight) != 0) {
        offset = spare;
    } else if (columns >= 2) {
        gap += spare / (columns - 1);
    }

    // An incomplete last row is aligned on its own, with the gap given.
    long lastOffset = offset;
    long lastGap = gap;
    // For example, seven children in 3 columns give 1 child in the last row, which starts at index
    // 6. Left-aligned, the last row keeps the offset and gap of the full rows.
    long inLastRow = count % columns;
    if (inLastRow != 0) {
        long rowWidth = spanOf(inLastRow, cell, columnGap);
        long rest = avail - rowWidth > 0 ? avail - rowWidth : 0;
        if ((groupFlags & kFlagCentreHorizontally) != 0) {
            long share = rest / (inLastRow + 1);
            lastOffset = share + (rest % (inLastRow + 1)) / 2;
            lastGap = columnGap + share;
        } else if ((groupFlags & kFlagAlignRight) != 0) {
            lastOffset = rest;
            lastGap = columnGap;
        }
    }
    long firstOfLastRow = count - (inLastRow != 0 ? inLastRow : columns);
    for (long i = 0; i < count; ++i) {
        bool last = i >= firstOfLastRow;
        long k = i % columns;
        // For example, offset 2, cell 10 and gap 3 put columns 0 to 2 at 3, 16 and 29.
        long at = (last ? lastOffset : offset) + 1 + k * (cell + (last ? lastGap : gap));
        group->getChild((size_t)i)->placeHorizontally((int)at, (int)cell);
    }
    keepGrid();
}

// Mirrors the horizontal placement, by rows.
void GridLayout::placeChildrenVertically(int line, int height)
{
    plainPlaceVertically(line, height);
    long count = group != nullptr ? (long)group->getChildCount() : 0;
    if (count == 0)
        return;
    long used = computed ? spanOf(rows, cellHeight, rowGap) : (long)preferredHeight();
    long gap = rowGap;
    long cell = cellHeight;
    long avail = group->zoneHeight();
    if (avail < used) {
        bool fits = false;
        if (!computed) {
            computeGrid((uint32_t)getScreenZone().x2, (uint32_t)avail);
            used = spanOf(rows, cell, gap);
            fits = used <= avail;
        }
        if (!fits)
            shrinkCells(avail, rows, &cell, &gap, &used);
    }
    if (stretchVertically)
        stretchCells(avail, rows, &cell, gap, &used);
    long spare = avail - used;
    long at = 1;
    uint8_t groupFlags = group->getFlags();
    if ((groupFlags & kFlagCentreVertically) != 0) {
        long share = spare / (rows + 1);
        at = share + 1 + (spare % (rows + 1)) / 2;
        gap += share;
    } else if ((groupFlags & kFlagAlignBottom) != 0) {
        // Bottom-aligned: the grid ends on the last line, at avail.
        at = avail + 1 - used;
    } else if (rows >= 2) {
        gap += spare / (rows - 1);
    }
    for (long i = 0; i < count; ++i) {
        group->getChild((size_t)i)->placeVertically((int)at, (int)cell);
        // The line moves down after the last column of each row.
        if (i % columns == columns - 1)
            at += cell + gap;
    }
    keepGrid();
}
