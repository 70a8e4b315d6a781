// The progress window in a real terminal: the probe's progress scene run in
// tmux over two streams that "+" moves on. The bars fill, Escape issues the
// cancel command while the run goes on and nothing once it has ended, and
// the ended window shows its state and the focused Ok button.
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

const char kRuler[] = "0%  |    |    |    |   50%   |    |    |    |   100%";

// The pane line holding text, or 0.
int lineWith(TmuxScreen& screen, const std::string& text)
{
    for (int number = 1; number <= 25; ++number)
        if (screen.line(number).find(text) != std::string::npos)
            return number;
    return 0;
}

// Whether a pane line shows the button with the label between the focus
// marks ('>' and '<', blanks between them and the label).
bool showsFocusedButton(TmuxScreen& screen, const std::string& label)
{
    for (int number = 1; number <= 25; ++number) {
        std::string text = screen.line(number);
        size_t at = text.find(label);
        if (at == std::string::npos)
            continue;
        size_t open = text.find_last_not_of(' ', at - 1);
        size_t close = text.find_first_not_of(' ', at + label.size());
        if (open != std::string::npos && text[open] == '>' && close != std::string::npos && text[close] == '<')
            return true;
    }
    return false;
}

// Cells in the filled colour of the 50 cells of the bar on line number,
// starting at column.
int filledCells(TmuxScreen& screen, int number, int column)
{
    std::vector<PaneCell> cells = paneLine(screen.capture(true), number);
    int filled = 0;
    int done = (int)kDefaultColourScheme[kColourProgressDone];
    for (int i = column - 1; i < column - 1 + 50 && i < (int)cells.size(); ++i)
        if (cells[(size_t)i].background == done)
            ++filled;
    return filled;
}

// Polls until both bars (above and below the ruler) have count filled
// cells.
bool waitForBars(TmuxScreen& screen, int rulerLine, int column, int count)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (filledCells(screen, rulerLine - 1, column) == count && filledCells(screen, rulerLine + 1, column) == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(ProgressInTerminal, BarsFillEscapeCancelsUntilTheEndAndOkIsLeft)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, std::string("env TERM=xterm ") + screenProbePath() + " 4 progress");
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("State: running...")) << screen.capture();
    int ruler = lineWith(screen, kRuler);
    ASSERT_NE(0, ruler) << screen.capture();
    int column = (int)screen.line(ruler).find(kRuler) + 1;
    EXPECT_TRUE(waitForBars(screen, ruler, column, 0)) << screen.capture(true);

    screen.sendKeys("+");                   // a quarter: 12 full cells and a half
    EXPECT_TRUE(waitForBars(screen, ruler, column, 12)) << screen.capture(true);

    screen.sendKeys("Escape");
    ASSERT_TRUE(screen.waitForText("events 2 cancel 1")) << screen.capture();

    screen.sendKeys("+");
    screen.sendKeys("+");
    screen.sendKeys("+");
    ASSERT_TRUE(screen.waitForText("State: ended.")) << screen.capture();
    EXPECT_TRUE(waitForBars(screen, ruler, column, 50)) << screen.capture(true);
    ASSERT_TRUE(screen.waitForText("events 5 cancel 1")) << screen.capture();

    // Read, and no longer a cancel.
    screen.sendKeys("Escape");
    EXPECT_TRUE(screen.waitForText("events 6 cancel 1")) << screen.capture();
    EXPECT_TRUE(showsFocusedButton(screen, "Ok")) << screen.capture();
    EXPECT_NE(0, lineWith(screen, "00:00:00")) << screen.capture();

    screen.sendKeys("q");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

}  // namespace
