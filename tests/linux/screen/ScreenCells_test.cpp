// What the screen functions leave in the cells, drawn on a memory screen:
// saved rectangles, moves, the cursor bookkeeping of text output at the
// edges (no scroll, ever, with auto-wrap off), printable forms.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/Screen.h"
#include "tui/screen/MemoryCellWriter.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"

namespace {

// An 80 x 24 memory screen in place of the terminal, auto-wrap off as the
// full-screen interface runs.
class ScreenCellsTest : public testing::Test
{
protected:
    // useCellWriter returns the writer it replaces; former_ keeps it so TearDown can put it back.
    ScreenCellsTest() : cells_(80, 24) {}

    void SetUp() override
    {
        former_ = useCellWriter(&cells_);
        setScreenSize(80, 24, false);
        // The edge tests below expect the behaviour with auto-wrap off, and TearDown switches it
        // back on.
        setAutoWrap(false);
        setColours(kColourWhite, kColourBlack);
        moveCursor(1, 1);
    }
    void TearDown() override
    {
        setAutoWrap(true);
        useCellWriter(former_);
    }

    // Trailing blanks are cut. For an all-blank line find_last_not_of gives npos, npos + 1 wraps
    // to 0, and the result is empty, as the clear test expects.
    std::string line(int number)
    {
        char text[128];
        cells_.lineText(number, text, sizeof(text));
        std::string s(text);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    void cursor(int* column, int* line) { getCursorPosition(column, line); }

    MemoryCellWriter cells_;
    CellWriter* former_ = nullptr;
};

TEST_F(ScreenCellsTest, SavedRectangleComesBackOverDrawing)
{
    moveCursor(3, 2);
    setColours(kColourYellow + kColourBright, kColourBlue);
    printScreen("%s", "Hello");
    moveCursor(3, 3);
    printScreen("World");
    std::vector<char> buffer((size_t)(10 * 2 * screenCellBytes()));
    saveScreenRect(2, 2, 11, 3, buffer.data());

    setColours(kColourRed, kColourGreen);
    moveCursor(1, 2);
    printScreen("xxxxxxxxxxxxxxxx");
    moveCursor(1, 3);
    printScreen("yyyyyyyyyyyyyyyy");
    restoreScreenRect(2, 2, 11, 3, buffer.data());

    // Column 1 keeps the overdrawn x, and columns 2 to 11 come back as a blank, Hello and four
    // blanks. Columns 12 to 16 keep five x's.
    EXPECT_EQ("x Hello    xxxxx", line(2));
    EXPECT_EQ("y World    yyyyy", line(3));
    MemoryCellWriter::T_Cell h = cells_.cellAt(3, 2);
    EXPECT_EQ(kColourYellow, h.foreground);
    EXPECT_EQ(kColourBlue, h.background);
    EXPECT_EQ(1, h.bold);
    EXPECT_EQ(kColourRed, cells_.cellAt(1, 2).foreground);
}

TEST_F(ScreenCellsTest, LineFeedOnTheLastLineDoesNotScroll)
{
    moveCursor(1, 23);
    printScreen("keep");
    moveCursor(5, 24);
    printScreen("end\n");
    int column, row;
    cursor(&column, &row);
    EXPECT_EQ(1, column);
    EXPECT_EQ(24, row);
    EXPECT_EQ(0, cells_.scrolls());
    EXPECT_EQ("keep", line(23));
    EXPECT_EQ("    end", line(24));

    moveCursor(1, 10);
    printScreen("a\nb");
    cursor(&column, &row);
    EXPECT_EQ(2, column);
    EXPECT_EQ(11, row);
}

TEST_F(ScreenCellsTest, LastColumnOfAFullWidthScreenNeitherWrapsNorScrolls)
{
    moveCursor(78, 24);
    printScreen("xyz");
    int column, row;
    cursor(&column, &row);
    EXPECT_EQ(1, column);
    EXPECT_EQ(24, row);
    EXPECT_EQ(0, cells_.scrolls());
    EXPECT_EQ("xyz", line(24).substr(77));

    moveCursor(79, 5);
    printScreen("pq");
    cursor(&column, &row);
    EXPECT_EQ(1, column);
    EXPECT_EQ(6, row);
    EXPECT_EQ('q', (char)cells_.cellAt(80, 5).character);
    EXPECT_EQ(0, cells_.scrolls());
}

TEST_F(ScreenCellsTest, ControlCharactersTakeTheirPrintableForm)
{
    moveCursor(10, 4);
    // From column 10: a, then ^A in columns 11 and 12, then b at 13, so the cursor ends at 14.
    printScreen("a\x01" "b");
    int column, row;
    cursor(&column, &row);
    EXPECT_EQ(14, column);
    EXPECT_EQ(std::string(9, ' ') + "a^Ab", line(4));
    EXPECT_EQ(2, charDisplayWidth(0x01));
    EXPECT_EQ(1, charDisplayWidth('A'));
    // 1 + 1 + 2 + 2, since each control character takes two cells.
    EXPECT_EQ(6, stringDisplayWidth("ab\x02\x03"));
    EXPECT_EQ(0, stringDisplayWidth(nullptr));
    EXPECT_EQ(3, stringDisplayWidthN("a\x01" "bc", 2));

    char printable[16];
    // The escape becomes ^[ and the output ends before the line feed.
    toPrintableText("x\x1b" "y\nz", sizeof(printable), true, printable);
    EXPECT_STREQ("x^[y", printable);
    toPrintableText("abcdef", 4, true, printable);
    EXPECT_STREQ("abc", printable);
}

TEST_F(ScreenCellsTest, BackspaceBellAndReturnMoveTheRecordedCursor)
{
    moveCursor(1, 7);
    // Backspace at column 1 stays put. Then a and b fill columns 1 and 2, backspace returns to 2
    // where c replaces b, the bell only counts a beep, and return puts d over a.
    printScreen("\bab\bc\a\rd");
    int column, row;
    cursor(&column, &row);
    EXPECT_EQ(2, column);
    EXPECT_EQ(7, row);
    EXPECT_EQ("dc", line(7));
    EXPECT_EQ(1, cells_.beeps());
}

TEST_F(ScreenCellsTest, ArrowSymbolsTakeOneCell)
{
    // An arrow in the last column moves the cursor to column 1 of the next line, as a printed
    // character does.
    moveCursor(80, 3);
    putSymbolChar(kSymbolArrowDown);
    int column, row;
    cursor(&column, &row);
    EXPECT_EQ(1, column);
    EXPECT_EQ(4, row);
    EXPECT_EQ(kSymbolArrowDown, cells_.cellAt(80, 3).character);
    EXPECT_EQ(1, cells_.cellAt(80, 3).symbol);
    moveCursor(5, 3);
    putSymbolChar(kSymbolArrowUp);
    printScreen("x");
    EXPECT_EQ('x', (char)cells_.cellAt(6, 3).character);
    EXPECT_EQ(0, cells_.scrolls());
}

TEST_F(ScreenCellsTest, ClearScreenFillsTheZoneWithTheColours)
{
    moveCursor(1, 1);
    printScreen("text");
    setColours(kColourGreen, kColourBlue);
    clearScreen();
    EXPECT_EQ("", line(1));
    EXPECT_EQ(kColourBlue, cells_.cellAt(80, 24).background);
    EXPECT_EQ(0, cells_.scrolls());
}

}  // namespace
