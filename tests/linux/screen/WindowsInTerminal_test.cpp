// Windows of the toolkit in a real terminal: the probe's scene of two
// overlapping windows run in tmux. Ctrl+Tab and Alt+Tab move the focus
// between them, the titles show the window's state in their colours, and
// closing the top window brings back what it covered.
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "support/PaneCells.h"
#include "support/ProgramFence.h"
#include "support/TmuxScreen.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/CouleursEcran.h"

namespace {

#define START_OR_FAIL(screen)                                       \
    do {                                                            \
        std::string reason_;                                        \
        ASSERT_TRUE((screen).started(&reason_)) << reason_;         \
    } while (0)

// The two titles: "One" at line 5 over columns 5-34, "Two" at line 8 over
// columns 20-49; a title of 3 in a width of 30 starts 13 cells in.
const int kOneLine = 5;
const int kOneTitle = 5 + 13;
const int kTwoLine = 8;
const int kTwoTitle = 20 + 13;

struct TitleColours
{
    int foreground;
    int background;
};

class WindowsInTerminal : public testing::Test
{
protected:
    // Polls the pane until both titles show the colours, or times out.
    bool waitForTitles(TmuxScreen& screen, TitleColours one, TitleColours two)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string pane = screen.capture(true);
            if (titleIs(pane, kOneLine, kOneTitle, 'O', one) && titleIs(pane, kTwoLine, kTwoTitle, 'T', two))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static bool titleIs(const std::string& pane, int line, int column, char first, TitleColours colours)
    {
        std::vector<PaneCell> cells = paneLine(pane, line);
        if ((int)cells.size() < column + 2)
            return false;
        for (int k = 0; k < 3; ++k) {
            const PaneCell& cell = cells[(size_t)(column - 1 + k)];
            if (cell.foreground != colours.foreground || cell.background != colours.background)
                return false;
        }
        return cells[(size_t)(column - 1)].character == first;
    }
    static std::string probe()
    {
        return std::string("env TERM=xterm ") + screenProbePath() + " 4 windows";
    }

    const CouleursEcran& scheme = CouleursEcran::defaults();
    TitleColours focused = { (int)scheme.get(kColourWindowText), (int)scheme.get(kColourTitleBackground) };
    TitleColours unfocused = { (int)scheme.get(kColourTitleUnfocusedText),
                               (int)scheme.get(kColourTitleBackground) };
    TitleColours disabled = { (int)scheme.get(kColourWindowText),
                              (int)scheme.get(kColourTitleDisabledBackground) };
};

TEST_F(WindowsInTerminal, FocusMovesBetweenWindowsAndClosingRestoresTheScreen)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, probe());
    START_OR_FAIL(screen);
    ASSERT_TRUE(screen.waitForText("Two")) << screen.capture();
    ASSERT_TRUE(waitForTitles(screen, unfocused, focused)) << screen.capture(true);
    // The backdrop is covered where the windows are, and only there.
    EXPECT_EQ("15 backdrop backdro" + std::string(30, ' ') + "ackdrop backdrop", screen.line(15));
    EXPECT_EQ(std::string(30, ' '), screen.line(14).substr(19, 30));

    screen.sendKeys("C-w");               // Ctrl+Tab: from the last window round to the first
    EXPECT_TRUE(waitForTitles(screen, focused, unfocused)) << screen.capture(true);
    screen.sendHex("1b 09");              // Alt+Tab: from the first round to the last
    EXPECT_TRUE(waitForTitles(screen, unfocused, focused)) << screen.capture(true);

    std::string underTwo = "14 backdrop backdrop backdrop backdrop backdrop backdrop backdrop";
    screen.sendKeys("c");                 // closes "Two"; "One" takes the focus back
    ASSERT_TRUE(screen.waitForTextGone("Two")) << screen.capture();
    EXPECT_EQ(underTwo, screen.line(14));
    EXPECT_EQ("15 backdrop backdrop backdrop backdrop backdrop backdrop backdrop", screen.line(15));
    // Where "One" covers it, the backdrop stays covered.
    std::string underOne = "12 backdrop backdrop backdrop backdrop backdrop backdrop backdrop";
    EXPECT_EQ(underOne.substr(0, 4) + std::string(30, ' ') + underOne.substr(34), screen.line(12));
    std::vector<PaneCell> one = paneLine(screen.capture(true), kOneLine);
    ASSERT_GT(one.size(), (size_t)kOneTitle);
    EXPECT_EQ(focused.foreground, one[kOneTitle - 1].foreground);
    EXPECT_EQ(focused.background, one[kOneTitle - 1].background);

    screen.sendKeys("q");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

TEST_F(WindowsInTerminal, OnlyADisabledWindowHasTheDisabledTitleBackground)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, probe());
    START_OR_FAIL(screen);
    ASSERT_TRUE(waitForTitles(screen, unfocused, focused)) << screen.capture(true);
    EXPECT_NE(disabled.background, focused.background);
    screen.sendKeys("d");                 // disables "One"
    EXPECT_TRUE(waitForTitles(screen, disabled, focused)) << screen.capture(true);
    // Ctrl+Tab passes over the disabled window.
    screen.sendKeys("C-w");
    screen.sendKeys("x");
    EXPECT_TRUE(waitForTitles(screen, disabled, focused)) << screen.capture(true);
    screen.sendKeys("q");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

}  // namespace
