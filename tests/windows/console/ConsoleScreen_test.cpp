// The console screen on a real console: printing without wrap at the right
// edge and on the bottom line, colours and cursor shapes as the console
// shows them, rectangles saved and restored in slices, refused moves, the
// size changes and the console given back at exit.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/ExitFunctions.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "windows/console/ConsoleCellWriter.h"
#include "windows/support/ConsoleSupport.h"

namespace {

class ConsoleScreenTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        if (IsSkipped())
            return;
        openScreen(4);
        setAutoWrap(false);
    }
};

TEST_F(ConsoleScreenTest, TextPastTheRightEdgeGoesOnTheNextLineAndStaysOnTheBottomLine)
{
    std::string text;
    for (int i = 0; i < 85; ++i)
        text += (char)('A' + i % 26);
    moveCursor(1, 3);
    printScreen("%s", text.c_str());
    EXPECT_EQ(text.substr(0, 80), cellsOf(3, 80));
    EXPECT_EQ(text.substr(80), cellsOf(4, 5));
    int column;
    int line;
    getCursorPosition(&column, &line);
    EXPECT_EQ(6, column);
    EXPECT_EQ(4, line);

    moveCursor(1, 24);
    printScreen("kept above");
    moveCursor(1, 25);
    printScreen("%s", text.c_str());
    EXPECT_EQ(text.substr(80) + text.substr(5, 75), cellsOf(25, 80));
    // A line feed on the bottom line does not scroll.
    printScreen("\n");
    EXPECT_EQ("kept above", cellsOf(24, 10));
}

TEST_F(ConsoleScreenTest, ColoursAndCursorShapesAreTheConsoles)
{
    setColours(kColourYellow + kColourBright, kColourBlue);
    moveCursor(5, 2);
    printScreen("x");
    EXPECT_EQ('x', cellAt(5, 2).Char.AsciiChar);
    EXPECT_EQ(0x1E, cellAt(5, 2).Attributes);

    const int shapes[] = { kCursorVeryVisible, kCursorNormal, kCursorHidden };
    for (int shape : shapes) {
        SCOPED_TRACE(shape);
        setCursorShape(shape);
        CONSOLE_CURSOR_INFO info = {};
        ASSERT_TRUE(GetConsoleCursorInfo(output_, &info));
        EXPECT_EQ(shape != 0, info.bVisible != 0);
        if (shape != 0) {
            EXPECT_EQ((DWORD)shape, info.dwSize);
        }
    }
    setColours(kColourWhite, kColourBlack);
}

TEST_F(ConsoleScreenTest, ScrollBarArrowsAreConsoleGlyphs)
{
    moveCursor(10, 5);
    putSymbolChar(kSymbolArrowUp);
    putSymbolChar(kSymbolArrowDown);
    putSymbolChar(kSymbolArrowLeft);
    putSymbolChar(kSymbolArrowRight);
    EXPECT_EQ("\x1e\x1f\x11\x10", cellsOf(5, 13).substr(9));
}

TEST_F(ConsoleScreenTest, LargeRectanglesAreMovedInSlicesBelowTheConsolesLimit)
{
    EXPECT_EQ(81, rowsPerConsoleCall(200, 100));
    EXPECT_EQ(25, rowsPerConsoleCall(80, 25));

    COORD largest = GetLargestConsoleWindowSize(output_);
    if (largest.X < 200 || largest.Y < 100)
        GTEST_SKIP() << "console smaller than 200 x 100";
    ASSERT_TRUE(setScreenSize(200, 100, true));
    ASSERT_EQ(200, bufferSize().X);
    ASSERT_EQ(100, bufferSize().Y);
    std::vector<CHAR_INFO> pattern(200 * 100);
    for (size_t i = 0; i < pattern.size(); ++i) {
        pattern[i].Char.AsciiChar = (char)('a' + i % 23);
        pattern[i].Attributes = (WORD)(i % 127);
    }
    COORD size = { 200, 50 };
    COORD origin = { 0, 0 };
    for (int half = 0; half < 2; ++half) {
        SMALL_RECT region = { 0, (SHORT)(50 * half), 199, (SHORT)(50 * half + 49) };
        WriteConsoleOutputA(output_, &pattern[(size_t)half * 200 * 50], size, origin, &region);
    }
    std::vector<CHAR_INFO> saved(200 * 100);
    ASSERT_EQ(4, screenCellBytes());
    saveScreenRect(1, 1, 200, 100, saved.data());
    clearScreen();
    EXPECT_EQ(' ', cellAt(150, 90).Char.AsciiChar);
    restoreScreenRect(1, 1, 200, 100, saved.data());
    for (int line : { 1, 81, 82, 100 })
        for (int column : { 1, 117, 200 }) {
            SCOPED_TRACE(testing::Message() << column << "," << line);
            const CHAR_INFO& expected = pattern[(size_t)(line - 1) * 200 + (column - 1)];
            EXPECT_EQ(expected.Char.AsciiChar, cellAt(column, line).Char.AsciiChar);
            EXPECT_EQ(expected.Attributes, cellAt(column, line).Attributes);
        }
}

TEST_F(ConsoleScreenTest, SizeChangesResizeBufferAndWindow)
{
    COORD largest = GetLargestConsoleWindowSize(output_);
    if (largest.X < 100 || largest.Y < 40)
        GTEST_SKIP() << "console smaller than 100 x 40";
    ASSERT_TRUE(setScreenSize(100, 40, false));
    EXPECT_EQ(100, bufferSize().X);
    EXPECT_EQ(40, bufferSize().Y);
    ASSERT_TRUE(setScreenSize(80, 25, false));
    EXPECT_EQ(80, bufferSize().X);
    EXPECT_EQ(25, bufferSize().Y);
    ZoneEcran zone = getScreenZone();
    EXPECT_EQ(80, zone.x2);
    EXPECT_EQ(25, zone.y2);
    // Below the minimum without the flag: 100 x 25.
    ASSERT_TRUE(setScreenSize(100, 20, false));
    EXPECT_EQ(25, getScreenZone().y2);
    EXPECT_EQ(100, getScreenZone().x2);
}

TEST_F(ConsoleScreenTest, ExitLeavesEightyByTwentyFiveWithTheLastLinesAtTheTop)
{
    COORD largest = GetLargestConsoleWindowSize(output_);
    if (largest.X < 100 || largest.Y < 40)
        GTEST_SKIP() << "console smaller than 100 x 40";
    ASSERT_TRUE(setScreenSize(100, 40, false));
    moveCursor(1, 30);
    printScreen("last lines");
    restoreScreenAtExit();
    EXPECT_EQ(80, bufferSize().X);
    EXPECT_EQ(25, bufferSize().Y);
    // Lines 16-40 went to the top, then the console scrolled one line.
    EXPECT_EQ("last lines", cellsOf(30 - 15 - 1, 10));
    DWORD mode = 0;
    GetConsoleMode(output_, &mode);
    EXPECT_EQ(ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT,
              mode & (ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT));
}

// After a segmentation fault the exit function neither allocates nor
// resizes: the console keeps its size.
TEST_F(ConsoleScreenTest, ExitAfterASegmentationFaultKeepsTheSize)
{
    COORD largest = GetLargestConsoleWindowSize(output_);
    if (largest.X < 100 || largest.Y < 40)
        GTEST_SKIP() << "console smaller than 100 x 40";
    EXPECT_EXIT(
        {
            setScreenSize(100, 40, false);
            setInSegmentationFault();
            restoreScreenAtExit();
            _Exit(bufferSize().X == 100 && bufferSize().Y == 40 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Mode 6 follows the largest window the console can show: the ctest entries
// run this on consoles of 43, 60 and 20 lines and say what they expect
// ("stop" for a console too small). The fatal stop waits for Return on the
// console the death test's child shares: the Return is fed before it.
// The screen is not opened before: a console of 20 lines would stop there.
typedef ConsoleTest ConsoleModeSixTest;

TEST_F(ConsoleModeSixTest, TakesTheLargestWindowsLines)
{
    const char* expected = getenv("TARVELKIT_MODE_SIX");
    if (expected == nullptr)
        GTEST_SKIP() << "run by the mode 6 entries";
    if (strcmp(expected, "stop") == 0) {
        feedKey('\r', VK_RETURN, 0);
        feedKey('\r', VK_RETURN, 0, false);
        EXPECT_EXIT(openScreen(6), testing::ExitedWithCode(1), "");
        return;
    }
    openScreen(6);
    char size[32];
    snprintf(size, sizeof(size), "%dx%d", getScreenZone().x2, getScreenZone().y2);
    EXPECT_STREQ(expected, size);
    EXPECT_EQ(getScreenZone().y2, bufferSize().Y);
}

}  // namespace
