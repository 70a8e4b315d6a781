// A scrolling text in a real terminal: the probe's scroll scene run in
// tmux. Page Down moves the view a page and the thumb down its bar. The
// form scene adds an entry line and two buttons under the text: a mouse
// press on the bar's down arrow scrolls one line, Escape then a letter
// presses a button without the focus, and typing scrolls the entry line.
#include <chrono>
#include <cstdio>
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

// The last pane line showing text, or 0.
int lastLineWith(TmuxScreen& screen, const std::string& text)
{
    for (int number = 25; number >= 1; --number)
        if (screen.line(number).find(text) != std::string::npos)
            return number;
    return 0;
}

// A left press and its release at column, line, in xterm's extended form,
// as hexadecimal words.
std::string leftClickHex(int column, int line)
{
    std::string words;
    for (char end : { 'M', 'm' }) {
        char report[32];
        snprintf(report, sizeof(report), "\x1b[<0;%d;%d%c", column, line, end);
        for (const char* c = report; *c != '\0'; ++c) {
            char word[4];
            snprintf(word, sizeof(word), "%02x ", (unsigned char)*c);
            words += word;
        }
    }
    return words;
}

TEST(ScrollTextInTerminal, FormTakesArrowClicksHotKeysAndTypingInTheEntryLine)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, std::string("env TERM=xterm ") + screenProbePath() + " 4 form");
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("text line 01")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("Beta")) << screen.capture();
    int thumbLine;
    int barColumn;
    findThumb(screen, &thumbLine, &barColumn);
    ASSERT_NE(0, thumbLine) << screen.capture();
    // The down arrow ends the bar, on the view's last line.
    int arrowLine = lastLineWith(screen, "text line");
    ASSERT_GT(arrowLine, thumbLine) << screen.capture();

    screen.sendHex(leftClickHex(barColumn, arrowLine));
    ASSERT_TRUE(screen.waitForTextGone("text line 01")) << screen.capture();
    // One line, not more: the release came in the same burst as the press.
    EXPECT_NE(std::string::npos, screen.line(thumbLine - 1).find("text line 02")) << screen.capture();
    EXPECT_NE(std::string::npos, screen.line(thumbLine).find("text line 03")) << screen.capture();

    screen.sendHex("1b 61");
    EXPECT_TRUE(screen.waitForText("pressed Alpha (1)")) << screen.capture();

    // Tab takes the focus from the text to the entry line.
    screen.sendKeys("Tab");
    screen.sendKeys("abcdefghijklmnopqrstuvwxyz0123456789ABCDEF");
    ASSERT_TRUE(screen.waitForText("789ABCDEF")) << screen.capture();
    int entryLine = lastLineWith(screen, "789ABCDEF");
    std::string entry = screen.line(entryLine);
    EXPECT_EQ(std::string::npos, entry.find("abcdef")) << screen.capture();
    size_t first = entry.find_first_not_of(' ');
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ('<', entry[first]) << screen.capture();

    screen.sendKeys("Home");
    ASSERT_TRUE(screen.waitForText("abcdef")) << screen.capture();
    entry = screen.line(entryLine);
    EXPECT_EQ('>', entry[entry.size() - 1]) << screen.capture();
    EXPECT_EQ(std::string::npos, entry.find('<')) << screen.capture();

    // The entry line leaves Alt+B to the window, which offers it to Beta.
    screen.sendHex("1b 62");
    EXPECT_TRUE(screen.waitForText("pressed Beta (2)")) << screen.capture();

    // On to Alpha, which leaves "q" to the window's key table.
    screen.sendKeys("Tab");
    screen.sendKeys("q");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

}  // namespace
