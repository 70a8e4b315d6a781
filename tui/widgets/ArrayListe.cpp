// ArrayListe.cpp -- the table: its columns and shared bar, the row
// operations that change every column, and the separators.
#include "tui/widgets/ArrayListe.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/widgets/ArrayMultiListe.h"
#include "tui/widgets/ArraySimpleListe.h"
#include "tui/widgets/KeptCursor.h"
#include "tui/widgets/SortedRowPosition.h"
#include "tui/widgets/Texte.h"

namespace {

// The smallest height a table laid out by its parent may take.
const uint32_t kSmallestHeight = 4;

ZoneEcran zoneOf(int x1, int y1, int x2, int y2)
{
    ZoneEcran zone = { x1, y1, x2, y2 };
    return zone;
}

// The rectangle that leaves sizing to the layout. A given rectangle equal to it makes buildColumns
// build every child unplaced.
const ZoneEcran kEmpty = { 1, 1, 0, 0 };

}  // namespace

ArrayListe::ArrayListe(size_t count, const uint32_t* widths, const StringArray* titles, T_ColumnKind kind,
                       bool withCommand, int32_t command, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : InFenetreGroupe(new LineLayout(), givenZone, givenColours), columnCount(count), sortColumnCount(count),
      sortColumns(nullptr), sharedBar(nullptr), hasTitles(titles != nullptr)
{
    // sortColumns starts as 0, 1, ..., count-1 and sortColumnCount as count, so rows sort by every
    // column in order until setSortColumns. Without columns it stays null.
    if (count != 0) {
        sortColumns = static_cast<size_t*>(allocMemory(count * sizeof(size_t)));
        for (size_t i = 0; i < count; ++i)
            sortColumns[i] = i;
    }
    buildColumns(widths, titles, kind, withCommand, command, givenZone);
}

// A table given a rectangle gets every column's rectangle here, one cell
// apart; one built without is laid out by its line of column groups.
void ArrayListe::buildColumns(const uint32_t* widths, const StringArray* titles, T_ColumnKind kind,
                              bool withCommand, int32_t command, const ZoneEcran& givenZone)
{
    bool placed = !(givenZone == kEmpty);
    int lastLine = placed ? zoneHeight() : 0;
    // The lists start under the title line when there are titles.
    int listTop = hasTitles ? 2 : 1;
    int x = 1;
    uint32_t widthSum = 0;
    for (size_t i = 0; i < columnCount; ++i) {
        int width = (int)widths[i];
        InFenetreGroupe* group =
            new InFenetreGroupe(new ColumnLayout(), placed ? zoneOf(x, 1, x + width - 1, lastLine) : kEmpty, nullptr);
        if (hasTitles) {
            // A title missing, null, or past the end of titles becomes one blank, so every column
            // keeps a title line.
            const char* title = i < titles->getSize() && (*titles)[i] != nullptr ? (*titles)[i] : " ";
            group->addChild(new Texte(title, placed ? zoneOf(1, 1, width, 1) : kEmpty, nullptr));
        }
        ZoneEcran listZone = placed ? zoneOf(1, listTop, width, lastLine) : kEmpty;
        int32_t listCommand = withCommand ? command : 0;
        Liste* list;
        // Each list is given the table itself, in single- or multiple-choice form by kind.
        if (kind == kSingleChoiceColumns)
            list = new ArraySimpleListe::SimpleListeIntoArray(this, listCommand, listZone);
        else
            list = new ArrayMultiListe::MultiListeIntoArray(this, listCommand, listZone);
        list->setMargins(0, 0, 0, 0);
        // No list shows its own vertical bar; the shared bar at the right scrolls them all.
        list->setVerticalBarMode(kBarNever);
        if (!placed) {
            list->setMinWidth(widths[i]);
            list->setPreferredWidth(widths[i]);
        }
        group->addChild(list);
        // The left margin of 1 keeps the separator cell between columns in the laid-out form.
        group->setMargins(0, 1, 0, 0);
        addChild(group);
        // lists[c] is the list of child group c; the bar column is child columnCount, which
        // setColumnStretch relies on.
        lists.add(list);
        widthSum += widths[i];
        x += width + 1;
    }

    InFenetreGroupe* barColumn =
        new InFenetreGroupe(new ColumnLayout(), placed ? zoneOf(x, 1, x, lastLine) : kEmpty, nullptr);
    barColumn->setMargins(0, 0, 0, 0);
    if (!placed)
        barColumn->setGrowWeights(kWeightFixed, kWeightNormal);
    if (hasTitles)
        barColumn->addChild(new Texte(" ", placed ? zoneOf(1, 1, 1, 1) : kEmpty, nullptr));
    // The table owns nothing of the bar but its moves: it redraws the
    // columns when the bar is moved by itself.
    sharedBar = new VertScrollBar(this, 0, 0, false, kEmpty, nullptr);
    // Placed, the bar runs beside the lists only, under the title cell.
    if (placed)
        sharedBar->setZone(zoneOf(1, listTop, 1, lastLine));
    barColumn->addChild(sharedBar);
    addChild(barColumn);

    if (placed)
        return;
    // A table laid out by its parent takes no alignment of its own and grows on both axes.
    clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    setGrowWeights(kWeightNormal, kWeightNormal);
    // Its minimum width is the column widths plus one cell per column; widths 5 and 3 give 10.
    // Without columns the minimum is 1 and no preferred width is set.
    uint32_t width = columnCount != 0 ? widthSum + (uint32_t)columnCount : 1;
    setMinWidth(width);
    if (columnCount != 0)
        setPreferredWidth(width);
    setMinHeight(kSmallestHeight);
}

ArrayListe::~ArrayListe()
{
    free(sortColumns);
}

void ArrayListe::placeHorizontally(int column, int width)
{
    // Placing again can change the sizes and bars that updateSharedBar reads, so the bar is set
    // after the group's own placement.
    InFenetreGroupe::placeHorizontally(column, width);
    updateSharedBar();
}

// A column placed again scrolls its current row into view: the shared bar
// follows, or the next drawing would scroll the columns back.
void ArrayListe::placeVertically(int line, int height)
{
    InFenetreGroupe::placeVertically(line, height);
    updateSharedBar();
    followColumnZero();
}

void ArrayListe::updateSharedBar()
{
    size_t rows = getRowCount();
    // The bar covers the list lines only, under any title line.
    int height = zoneHeight() - (hasTitles ? 1 : 0);
    uint32_t lines = height > 0 ? (uint32_t)height : 0;
    bool anyBar = false;
    for (size_t c = 0; c < columnCount; ++c)
        if (lists[c]->isHorizontalBarShown())
            anyBar = true;
    // Once any column shows a horizontal bar, every column is set to always show one and the bar
    // loses a line.
    if (anyBar) {
        // Every column keeps a bar line, so that rows stay side by side.
        for (size_t c = 0; c < columnCount; ++c)
            if (!lists[c]->isHorizontalBarShown())
                lists[c]->setHorizontalBarMode(kBarAlways);
        if (lines > 0)
            --lines;
    }
    sharedBar->setBarLength(lines);
    // Example: 10 rows over 4 lines give a total of 7. Rows that all fit give 0.
    sharedBar->setTotal(rows > lines ? rows + 1 - lines : 0);
}

void ArrayListe::followColumnZero()
{
    // Column 0's first shown line stands for every column.
    if (columnCount != 0)
        setSharedBarPosition(lists[0]->firstShownLine());
}

void ArrayListe::setSharedBarPosition(uintptr_t position)
{
    if (position != sharedBar->getPosition())
        sharedBar->setPosition(position, false);
}

void ArrayListe::draw()
{
    uintptr_t position = sharedBar->getPosition();
    // Every column is scrolled to the bar's position before the group draws them, so rows stay
    // side by side.
    for (size_t c = 0; c < columnCount; ++c)
        lists[c]->scrollVerticallyTo(position, false);
    InFenetreGroupe::draw();
    if (columnCount == 0)
        return;
    ZoneEcran area = getScreenZone();
    int firstListLine = area.y1 + (hasTitles ? 1 : 0);
    const CouleursEcran& scheme = schemeInForce();
    T_ColourRole text = (flags & kFlagEnabled) != 0 ? kColourListText : kColourListTextDisabled;
    // The cursor is put back after the separators are painted.
    KeptCursor cursor(this);
    suspendMouseInput();
    int offset = 0;
    for (size_t i = 0; i + 1 < columnCount; ++i) {
        offset += lists[i]->zoneWidth();
        // s is the widths of columns 0 to i plus i, counted from the table's left edge. With
        // widths 5 and 3 the separator goes at area.x1 + 5, the cell between them. A separator
        // past the table's width is skipped.
        int s = offset + (int)i;
        if (s >= zoneWidth())
            continue;
        if (hasTitles) {
            setColours((int)scheme.get(kColourStaticText), (int)scheme.get(kColourStaticBackground));
            moveCursor(area.x1 + s, area.y1);
            printScreen("%s", "|");
        }
        setColours((int)scheme.get(text), (int)scheme.get(kColourListBackground));
        for (int y = firstListLine; y <= area.y2; ++y) {
            moveCursor(area.x1 + s, y);
            printScreen("%s", "|");
        }
    }
    // When column 0 shows a horizontal bar every column does, and the corner cell under the shared
    // bar is blanked.
    if (lists[0]->isHorizontalBarShown()) {
        setColours((int)scheme.get(text), (int)scheme.get(kColourListBackground));
        moveCursor(area.x2, area.y2);
        printScreen("%s", " ");
    }
    resumeMouseInput();
    cursor.restore();
}

void ArrayListe::drawContent()
{
    // Only the table's own drawing and each shown list's content are drawn, each list first
    // scrolled to the bar's position.
    ObjetEcran::draw();
    uintptr_t position = sharedBar->getPosition();
    for (size_t c = 0; c < columnCount; ++c) {
        lists[c]->scrollVerticallyTo(position, false);
        if (lists[c]->isShown())
            lists[c]->drawContent();
    }
}

// With endChange: the table is hidden during a change to every column. The bar is updated, and the
// table drawn again only when it was shown before.
bool ArrayListe::hideForChange()
{
    bool wasShown = isShown();
    if (wasShown)
        hide();
    return wasShown;
}

void ArrayListe::endChange(bool wasShown)
{
    updateSharedBar();
    if (wasShown)
        draw();
}

void ArrayListe::insertRow(size_t row, const char* const* texts)
{
    bool wasShown = hideForChange();
    // texts must hold one text per column.
    for (size_t c = 0; c < columnCount; ++c)
        lists[c]->insertItem(row, texts[c]);
    endChange(wasShown);
}

void ArrayListe::removeAllRows()
{
    bool wasShown = hideForChange();
    for (size_t c = 0; c < columnCount; ++c) {
        // The mode is reset since updateSharedBar may have forced every column to always show a
        // bar.
        lists[c]->setHorizontalBarMode(kBarWhenNeeded);
        lists[c]->setItems(0, nullptr);
    }
    endChange(wasShown);
}

void ArrayListe::resetHorizontalBars()
{
    for (size_t c = 0; c < columnCount; ++c)
        lists[c]->setHorizontalBarMode(kBarWhenNeeded);
}

// Only a change of whether the column shows its horizontal bar changes the
// other columns.
void ArrayListe::setCell(size_t column, size_t row, const char* text)
{
    if (column >= columnCount)
        return;
    Liste* list = lists[column];
    bool barBefore = list->isHorizontalBarShown();
    list->setItemText(row, text);
    // With no change in the bar, the other columns are left as they are.
    if (list->isHorizontalBarShown() == barBefore)
        return;
    bool wasShown = hideForChange();
    resetHorizontalBars();
    endChange(wasShown);
}

void ArrayListe::addRow(const char* const* texts)
{
    // The row goes where findRowPosition puts it among the sorted columns.
    insertRow(findRowPosition(texts), texts);
}

size_t ArrayListe::findRowPosition(const char* const* texts)
{
    if (columnCount == 0)
        return 0;
    const StringArray** columns =
        static_cast<const StringArray**>(allocMemory(columnCount * sizeof(const StringArray*)));
    // Every column's items are passed, in column order, with the sort columns naming which to
    // compare.
    for (size_t c = 0; c < columnCount; ++c)
        columns[c] = &lists[c]->getItems();
    size_t position = findSortedRowPosition(texts, columns, sortColumnCount, sortColumns);
    free(columns);
    return position;
}

void ArrayListe::reserveRows(size_t count)
{
    for (size_t c = 0; c < columnCount; ++c)
        lists[c]->reserveItems(count);
}

Liste* ArrayListe::getColumnList(size_t column)
{
    return column < columnCount ? lists[column] : nullptr;
}

const char* ArrayListe::getCell(size_t column, size_t row)
{
    return column < columnCount ? lists[column]->getItem(row) : nullptr;
}

size_t ArrayListe::getRowCount()
{
    // All columns change rows together, so column 0 gives the count.
    return columnCount != 0 ? lists[0]->getItemCount() : 0;
}

BasicArray<unsigned int, unsigned int const> ArrayListe::getColumnWidths()
{
    BasicArray<unsigned int, unsigned int const> widths;
    for (size_t c = 0; c < columnCount; ++c) {
        int width = lists[c]->zoneWidth();
        // A negative width counts as 0.
        widths.add(width > 0 ? (unsigned int)width : 0u);
    }
    return widths;
}

void ArrayListe::setSortColumns(size_t count, const size_t* columns)
{
    // The count is capped at columnCount, the size of sortColumns. An index past the last column
    // is replaced by its position: with 3 columns, {5, 0} becomes {1, 0}.
    sortColumnCount = count < columnCount ? count : columnCount;
    for (size_t i = 0; i < sortColumnCount; ++i)
        sortColumns[i] = columns[i] < columnCount ? columns[i] : i;
}

// horizontal and vertical must each hold columnCount weights.
void ArrayListe::setColumnStretch(const uint8_t* horizontal, const uint8_t* vertical)
{
    bool anyVertical = false;
    bool anyHorizontal = false;
    for (size_t c = 0; c < columnCount; ++c) {
        ObjetEcran* group = getChild(c);
        group->setGrowWeights(horizontal[c], vertical[c]);
        // A fixed weight pins the group's minimum and maximum to its preferred size.
        if (horizontal[c] == kWeightFixed) {
            uint32_t width = group->getPreferredWidth();
            group->setMinWidth(width);
            group->setMaxWidth(width);
        }
        if (vertical[c] == kWeightFixed) {
            uint32_t height = group->getPreferredHeight();
            group->setMinHeight(height);
            group->setMaxHeight(height);
        }
        // The lists only take the normal weight or fixed, whatever nonzero weight their group
        // gets.
        lists[c]->setGrowWeights(horizontal[c] != 0 ? kWeightNormal : kWeightFixed,
                                 vertical[c] != 0 ? kWeightNormal : kWeightFixed);
        anyVertical = anyVertical || vertical[c] != 0;
        anyHorizontal = anyHorizontal || horizontal[c] != 0;
    }
    // The bar column was added after every column group.
    ObjetEcran* barColumn = getChild(columnCount);
    if (anyVertical) {
        barColumn->setGrowWeights(kWeightFixed, kWeightNormal);
        sharedBar->setGrowWeights(kWeightFixed, kWeightNormal);
    } else {
        barColumn->setGrowWeights(kWeightFixed, kWeightFixed);
        sharedBar->setGrowWeights(kWeightFixed, kWeightFixed);
        // With no column growing vertically the table itself keeps its height. Likewise below, it
        // keeps its width when no column grows horizontally.
        setGrowWeights(getHorizontalWeight(), kWeightFixed);
    }
    if (!anyHorizontal)
        setGrowWeights(kWeightFixed, getVerticalWeight());
}
