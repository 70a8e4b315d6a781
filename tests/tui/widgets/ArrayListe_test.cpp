// Column tables: their width, the separators, the current row kept the same
// in every column with the shared bar in step, the horizontal bar lines
// kept aligned, row operations, sort columns and the selection of rows.
#include "tui/widgets/ArrayMultiListe.h"
#include "tui/widgets/ArraySimpleListe.h"

#include "support/ListItems.h"
#include "tui/toolkit/Groupe.h"
#include "tui/widgets/TypeAhead.h"

namespace {

class ArrayListeTest : public PacedToolkitScreenTest
{
protected:
    void TearDown() override
    {
        // Clears the type-ahead state before the fixture's own teardown runs.
        clearTypeAhead();
        PacedToolkitScreenTest::TearDown();
    }
    // Rows "name i" / "i" / "attr i".
    static void fill(ArrayListe& table, int rows)
    {
        // Row i holds "name i", then i, then "a" followed by i. It is inserted at index i, so the
        // rows stay in order.
        for (int i = 0; i < rows; ++i) {
            std::string name = "name " + std::to_string(i);
            std::string size = std::to_string(i);
            std::string attr = "a" + std::to_string(i);
            const char* texts[] = { name.c_str(), size.c_str(), attr.c_str() };
            table.insertRow((size_t)i, texts);
        }
    }
    // Joins the cells of one column with single spaces, so whole columns can be compared at once.
    static std::string rows(ArrayListe& table, size_t column)
    {
        std::string s;
        for (size_t r = 0; r < table.getRowCount(); ++r)
            s += (r == 0 ? "" : " ") + std::string(table.getCell(column, r));
        return s;
    }
    // Returns the character drawn at a screen cell, read from the fixture's cells_.
    char at(int column, int line) { return (char)cells_.cellAt(column, line).character; }

    // Column widths 10, 20 and 5, shared by most tables here.
    const uint32_t widths_[3] = { 10, 20, 5 };
};

TEST_F(ArrayListeTest, UnplacedTableIsAsWideAsItsColumnsSeparatorsAndBar)
{
    StringArray titles = itemsOf({ "Name", "Size", "Attr" });
    // Three columns take 10 + 20 + 5 = 35 cells, plus two separators and one cell for the shared
    // bar, making 38.
    ArraySimpleListe table(3, widths_, &titles, emptyZone(), nullptr);
    EXPECT_EQ(38u, table.getMinWidth());
    EXPECT_EQ(38u, table.getPreferredWidth());

    // Laid out: one cell between columns, none before the bar column.
    fill(table, 3);
    table.placeHorizontally(1, 38);
    table.placeVertically(1, 6);
    table.draw();
    BasicArray<unsigned int, unsigned int const> present = table.getColumnWidths();
    ASSERT_EQ(3u, present.getSize());
    EXPECT_EQ(10u, present[0]);
    EXPECT_EQ(20u, present[1]);
    EXPECT_EQ(5u, present[2]);
    // Each title is padded to its column width, and the separators sit on columns 11 and 32. The
    // last column, 33..37, is followed directly by the bar on 38.
    EXPECT_EQ("Name      |Size                |Attr", line(1));
    EXPECT_EQ("name 0    |0                   |a0", line(2));
    for (int y = 1; y <= 6; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ('|', at(11, y));
        EXPECT_EQ('|', at(32, y));
        EXPECT_NE('|', at(38, y));
    }
    const CouleursEcran& scheme = CouleursEcran::defaults();
    // The separator takes the static-text colour on the title line and the list-text colour on row
    // lines.
    EXPECT_EQ((int)scheme.get(kColourStaticText), foregroundAt(11, 1));
    EXPECT_EQ((int)scheme.get(kColourListText), foregroundAt(11, 3));
    table.hide();
}

TEST_F(ArrayListeTest, AMoveInAnyColumnMovesEveryColumnAndTheSharedBar)
{
    StringArray titles = itemsOf({ "Name", "Size", "Attr" });
    // The extra first argument, 4, is the command that Enter issues below. The 8-line zone leaves
    // 7 row lines under the titles.
    ArraySimpleListe table(4, 3, widths_, &titles, zoneOf(1, 1, 39, 8), nullptr);
    fill(table, 30);
    table.draw();
    EXPECT_EQ(7u, table.getSharedBar()->getPageSize());
    // The total is 24 = 30 - 7 + 1 here, just as the wide-cell test gives 5 = 10 - 6 + 1.
    EXPECT_EQ(24u, table.getSharedBar()->getTotal());
    Liste* middle = table.getColumnList(1);
    middle->takeFocus(kFocusThisOnly);
    EXPECT_EQ(Evenement::kNone, pressKey(*middle, kKeyPageDown));
    EXPECT_EQ(Evenement::kNone, pressKey(*middle, kKeyPageDown));
    for (size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(14u, table.getColumnList(c)->getCurrentIndex());
        EXPECT_EQ(8u, table.getColumnList(c)->firstShownLine());
    }
    // The bar's position follows the first shown row, 8.
    EXPECT_EQ(8u, table.getSharedBar()->getPosition());
    EXPECT_EQ(14, table.getCurrentIndex());
    EXPECT_EQ("name 14", line(8).substr(0, 7));
    // Column three starts at screen column 33, which is index 32 of the line.
    EXPECT_EQ("a14", line(8).substr(32, 3));
    // Enter in a column issues the table's command.
    Evenement enter = keyEvent(kKeyEnter);
    middle->handleEvent(&enter);
    EXPECT_EQ(4, enter.getCommand());

    // The bar moved on its own scrolls every column.
    table.getSharedBar()->setPosition(2, true);
    EXPECT_EQ(2u, table.getColumnList(2)->firstShownLine());
    EXPECT_EQ("name 2", line(2).substr(0, 6));
    EXPECT_EQ("a2", line(2).substr(32, 2));
    table.hide();
}

TEST_F(ArrayListeTest, TheCurrentRowIsNoChildIndexForTheGroup)
{
    ArraySimpleListe table(3, widths_, nullptr, zoneOf(1, 1, 39, 10), nullptr);
    fill(table, 20);
    table.setCurrentRow(12, nullptr);
    // getCurrentIndex reports the row, 12, not the position of the focused child.
    EXPECT_EQ(12, table.getCurrentIndex());
    // The group still knows which child has the focus, and draws.
    table.takeFocus(kFocusFirstEnabled);
    EXPECT_EQ(table.getColumnList(0), table.getFocusedLeaf());
    // focusNext moves between column lists, here from column 0 to column 1.
    EXPECT_TRUE(table.focusNext(false));
    EXPECT_TRUE(table.getColumnList(1)->hasFocus());
    table.draw();
    EXPECT_EQ("name 12", line(10).substr(0, 7));
    table.hide();

    // A table with zero columns and null widths: every getter answers 0 or null, and its minimum
    // width is 1.
    ArraySimpleListe none(0, nullptr, nullptr, zoneOf(1, 1, 10, 5), nullptr);
    EXPECT_EQ(0, none.getCurrentIndex());
    EXPECT_EQ(0u, none.getRowCount());
    EXPECT_EQ(nullptr, none.getColumnList(0));
    EXPECT_EQ(nullptr, none.getCell(0, 0));
    EXPECT_EQ(1u, ArraySimpleListe(0, nullptr, nullptr, emptyZone(), nullptr).getMinWidth());
}

TEST_F(ArrayListeTest, AWideCellGivesEveryColumnABarLine)
{
    StringArray titles = itemsOf({ "A", "B", "C" });
    ArraySimpleListe table(3, widths_, &titles, zoneOf(1, 1, 39, 8), nullptr);
    fill(table, 10);
    EXPECT_EQ(7u, table.getSharedBar()->getPageSize());
    table.draw();
    // The text is longer than the 5 cells of column 2, so that column needs a horizontal bar.
    // Every column shows one and drops to 6 row lines, so rows stay on the same screen lines.
    table.setCell(2, 3, "a rather long text");
    for (size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(table.getColumnList(c)->isHorizontalBarShown());
        EXPECT_EQ(6u, table.getColumnList(c)->shownLines());
    }
    EXPECT_EQ(6u, table.getSharedBar()->getPageSize());
    EXPECT_EQ(5u, table.getSharedBar()->getTotal());
    // With no rows left, no column needs the bar, and the page is 7 again.
    table.removeAllRows();
    EXPECT_EQ(0u, table.getRowCount());
    for (size_t c = 0; c < 3; ++c)
        EXPECT_FALSE(table.getColumnList(c)->isHorizontalBarShown());
    EXPECT_EQ(7u, table.getSharedBar()->getPageSize());
    table.hide();
}

TEST_F(ArrayListeTest, CellChangesStayInsideTheTable)
{
    ArraySimpleListe table(3, widths_, nullptr, zoneOf(1, 1, 39, 10), nullptr);
    fill(table, 3);
    // setCell takes the column, then the row: here column 1, row 1.
    table.setCell(1, 1, "w");
    EXPECT_EQ("0 w 2", rows(table, 1));
    // There is no column 3 in a 3-column table, and the row count stays 3.
    table.setCell(3, 1, "nowhere");
    EXPECT_EQ(3u, table.getRowCount());
    // Reserving space adds no rows.
    table.reserveRows(100);
    EXPECT_EQ(3u, table.getRowCount());
}

TEST_F(ArrayListeTest, SortColumnsOutOfRangeStandForTheirRank)
{
    ArraySimpleListe table(3, widths_, nullptr, zoneOf(1, 1, 39, 10), nullptr);
    // By default all 3 columns are sort columns.
    EXPECT_EQ(3u, table.getSortColumnCount());
    const size_t two[] = { 5, 0 };
    // 5 is past the last column, and at rank 0 it is read as column 0. The explicit 0 stays, so
    // both entries are 0.
    table.setSortColumns(2, two);
    ASSERT_EQ(2u, table.getSortColumnCount());
    EXPECT_EQ(0u, table.getSortColumns()[0]);
    EXPECT_EQ(0u, table.getSortColumns()[1]);
    const size_t many[] = { 2, 1, 0, 1 };
    // Four entries are cut to the column count, 3, and the first stays 2.
    table.setSortColumns(4, many);
    EXPECT_EQ(3u, table.getSortColumnCount());
    EXPECT_EQ(2u, table.getSortColumns()[0]);
}

TEST_F(ArrayListeTest, AddedRowsKeepTheirSortedPlace)
{
    uint32_t two[] = { 10, 10 };
    ArraySimpleListe table(2, two, nullptr, zoneOf(1, 1, 30, 10), nullptr);
    const size_t byBoth[] = { 0, 1 };
    // Sort by column 0, then by column 1.
    table.setSortColumns(2, byBoth);
    static const char* const added[][2] = {
        { "delta", "1" }, { "Beta", "x" }, { "alpha", "9" }, { "beta", "x" }, { "Beta", "a" },
    };
    for (const auto& row : added)
        table.addRow(row);
    // Rows compare ignoring case first, so "Beta" and "beta" sit together between alpha and delta.
    // Ties then go by column 1 ("a" before "x"), and an exact comparison puts "Beta" before
    // "beta".
    EXPECT_EQ("alpha Beta Beta beta delta", rows(table, 0));
    EXPECT_EQ("9 a x x 1", rows(table, 1));
    // Equal to both "x" rows ignoring case only: the exact pass puts it
    // between "Beta" and "beta".
    const char* twin[] = { "beta", "X" };
    EXPECT_EQ(3u, table.findRowPosition(twin));
    // Without sort columns, the end.
    table.setSortColumns(0, nullptr);
    // With no sort columns, the position is the row count, 5.
    EXPECT_EQ(5u, table.findRowPosition(twin));
}

TEST_F(ArrayListeTest, StretchFlagsFixOrFreeEachColumn)
{
    ArraySimpleListe table(3, widths_, nullptr, emptyZone(), nullptr);
    // One entry per column for each axis. 0 fixes that column on the axis, and 128 gives it
    // kWeightNormal.
    const uint8_t across[] = { 0, 128, 0 };
    const uint8_t down[] = { 128, 128, 0 };
    table.setColumnStretch(across, down);
    EXPECT_EQ(kWeightFixed, table.getChild(0)->getHorizontalWeight());
    // The group's first child is fixed across, with its maximum width equal to its preferred
    // width.
    EXPECT_EQ(table.getChild(0)->getPreferredWidth(), table.getChild(0)->getMaxWidth());
    EXPECT_EQ(kWeightFixed, table.getColumnList(0)->getHorizontalWeight());
    EXPECT_EQ(kWeightNormal, table.getColumnList(1)->getHorizontalWeight());
    EXPECT_EQ(kWeightFixed, table.getColumnList(2)->getVerticalWeight());
    // The shared bar grows down because columns 0 and 1 do, but it never grows across. The table
    // grows across because column 1 does.
    EXPECT_EQ(kWeightNormal, table.getSharedBar()->getVerticalWeight());
    EXPECT_EQ(kWeightFixed, table.getSharedBar()->getHorizontalWeight());
    EXPECT_EQ(kWeightNormal, table.getHorizontalWeight());

    // Nothing grows down: the bar and the table keep their height.
    const uint8_t none[] = { 0, 0, 0 };
    table.setColumnStretch(none, none);
    EXPECT_EQ(kWeightFixed, table.getSharedBar()->getVerticalWeight());
    EXPECT_EQ(kWeightFixed, table.getVerticalWeight());
    // With no column growing across, the table is fixed across too.
    EXPECT_EQ(kWeightFixed, table.getHorizontalWeight());
}

TEST_F(ArrayListeTest, ARangeMadeInOneColumnSelectsTheRowsInAll)
{
    // A multi-selection table with no titles, so row r is on line r + 1.
    ArrayMultiListe table(3, widths_, nullptr, zoneOf(1, 1, 39, 10), nullptr);
    fill(table, 8);
    Liste* last = table.getColumnList(2);
    last->takeFocus(kFocusThisOnly);
    table.draw();
    // Down moves to row 1, and each shifted Down extends the range, reaching rows 1..3 after two.
    pressKey(*last, kKeyDown);
    pressKey(*last, kKeyDown, kModifierShift);
    pressKey(*last, kKeyDown, kModifierShift);
    // The selected rows come back with 1 first and 3 last.
    BasicArray<unsigned long, unsigned long const> selected = table.getSelectedRows();
    ASSERT_EQ(3u, selected.getSize());
    EXPECT_EQ(1u, selected[0]);
    EXPECT_EQ(3u, selected[2]);
    for (size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        MultiListe* column = static_cast<MultiListe*>(table.getColumnList(c));
        EXPECT_EQ(3u, column->getSelectedCount());
        EXPECT_EQ(3u, column->getCurrentIndex());
    }
    const CouleursEcran& scheme = CouleursEcran::defaults();
    EXPECT_EQ(asBackground(scheme.get(kColourListSelectedBackground)), backgroundAt(1, 2));

    unsigned long wanted[] = { 0, 6 };
    // Replacing the selection with rows 0 and 6 leaves two rows selected and makes row 6 current.
    table.setSelectedRows(BasicArray<unsigned long, unsigned long const>(2, wanted));
    EXPECT_EQ(2u, table.getSelectedCount());
    EXPECT_TRUE(static_cast<MultiListe*>(table.getColumnList(1))->isSelected(6));
    EXPECT_EQ(6u, table.getColumnList(1)->getCurrentIndex());
    table.hide();
}

}  // namespace
