// A scrolling text in a real terminal: the probe's scroll scene run in
// tmux. Page Down moves the view a page and the thumb down its bar.
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "support/ProgramFence.h"
#include "support/TmuxScreen.h"

namespace {

// Line and column of the first '#' on the pane (the thumb), or 0 and 0.
void findThumb(TmuxScreen& screen, int* line, int* column)
{
    *line = 0;
    *column = 0;
    for (int number = 1; number <= 25; ++number) {
        size_t at = screen.line(number).find('#');
        if (at != std::string::npos) {
            *line = number;
            *column = (int)at + 1;
            return;
        }
    }
}

TEST(ScrollTextInTerminal, PageDownMovesTheViewAndTheThumb)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, std::string("env TERM=xterm ") + screenProbePath() + " 4 scroll");
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("text line 01")) << screen.capture();
    int line;
    int column;
    findThumb(screen, &line, &column);
    ASSERT_NE(0, line) << screen.capture();

    screen.sendKeys("NPage");
    ASSERT_TRUE(screen.waitForTextGone("text line 01")) << screen.capture();
    int movedLine = line;
    int movedColumn = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (movedLine == line && std::chrono::steady_clock::now() < deadline) {
        findThumb(screen, &movedLine, &movedColumn);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(movedLine, line) << screen.capture();
    EXPECT_EQ(column, movedColumn) << screen.capture();

    screen.sendKeys("q");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

}  // namespace
