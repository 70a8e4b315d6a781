// The screen back end in a real terminal: the probe program run in tmux
// opens the screen in a mode, which either fits the terminal or stops with
// the too-small text; the TERM rule against private terminal descriptions
// built with tic; size changes below the minimum; mouse reports; and the
// end of an input that is no terminal.
#include <gtest/gtest.h>
#include <string>

#include "support/ProgramFence.h"
#include "support/TmuxScreen.h"

namespace {

// The shell command line that runs the probe in the pane.
std::string probe(const std::string& environment, const std::string& arguments)
{
    return "env " + environment + " " + screenProbePath() + " " + arguments;
}

#define START_OR_FAIL(screen)                                       \
    do {                                                            \
        std::string reason_;                                        \
        ASSERT_TRUE((screen).started(&reason_)) << reason_;         \
    } while (0)

TEST(ScreenInTerminal, OpensTheModeOrStopsWhenTooSmall)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    static const struct {
        int columns;
        int lines;
        const char* mode;
        const char* shown;     // first line, or the stop's text
        int status;            // -1: the screen opened
    } cases[] = {
        { 79, 25, "4", "Terminal is too small (79*25). It must be at least 80*25.", 1 },
        { 80, 24, "4", "probe screen 80x24", -1 },
        { 80, 25, "2", "probe screen 40x25", -1 },
        { 132, 43, "6", "probe screen 132x43", -1 },
        { 80, 20, "6", "Terminal is too small (80*20). It must be at least 80*24.", 1 },
        { 70, 30, "6", "Terminal is too small (70*30). It must be at least 80*30.", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.lines << " mode " << c.mode);
        TmuxScreen screen(c.columns, c.lines, probe("TERM=xterm", c.mode));
        START_OR_FAIL(screen);
        ASSERT_TRUE(screen.waitForText(c.shown)) << screen.capture();
        if (c.status < 0) {
            EXPECT_EQ(std::string("last line ") + std::to_string(c.lines), screen.line(c.lines).substr(0, 12));
            screen.sendKeys("q");
            EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
        } else {
            // The stop waits for Return before it ends.
            screen.sendKeys("Enter");
            EXPECT_EQ(c.status, screen.waitForExit()) << screen.capture();
        }
    }
}

TEST(ScreenInTerminal, XtermBecomesTheDragReportingEntryOnlyWhenItExists)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    static const struct { const char* entries; const char* term; const char* shown; } cases[] = {
        { "xterm xterm-1002", "xterm", "term xterm-1002" },
        { "xterm", "xterm", "term xterm\n" },
        { "xterm xterm-1002 xterm-color", "xterm-color", "term xterm-color" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        ScratchDirectory terminfo;
        std::string built = terminfo.file("terminfo");
        std::string sources;
        std::string wanted = std::string(" ") + c.entries + " ";
        for (const char* name : { "xterm", "xterm-1002", "xterm-color" })
            if (wanted.find(std::string(" ") + name + " ") != std::string::npos)
                sources += std::string("infocmp -x ") + name + " >> " + terminfo.file("entries.src") + " && ";
        ASSERT_EQ(0, runCommand(sources + "tic -x -o " + built + " " + terminfo.file("entries.src")));
        // The private entries hide the machine's shared ones, in the
        // pane's own mount namespace (the fence's), for this run only.
        TmuxScreen screen(80, 25, "mount --bind " + built + " /usr/share/terminfo && "
                                      + probe(std::string("TERMINFO=") + built + " TERM=" + c.term, "4"));
        START_OR_FAIL(screen);
        EXPECT_TRUE(screen.waitForText(c.shown)) << screen.capture();
        screen.sendKeys("q");
        EXPECT_EQ(0, screen.waitForExit());
    }
}

TEST(ScreenInTerminal, NarrowedTerminalShowsTheWarningAndGetsItsCellsBack)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 24, probe("TERM=xterm", "4"));
    START_OR_FAIL(screen);
    ASSERT_TRUE(screen.waitForText("right end")) << screen.capture();
    std::string before = screen.line(24);

    ASSERT_TRUE(screen.resize(70, 24));
    ASSERT_TRUE(screen.waitForText("Terminal is too small (70*24). It must be at least 80*24."))
        << screen.capture();
    EXPECT_EQ(0u, screen.line(24).find("Terminal is too small")) << screen.capture();

    ASSERT_TRUE(screen.resize(80, 24));
    ASSERT_TRUE(screen.waitForTextGone("Terminal is too small")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("right end")) << screen.capture();
    EXPECT_EQ(before, screen.line(24));
    // Still reading keys after the wait.
    screen.sendKeys("x");
    EXPECT_TRUE(screen.waitForText("key 0x78 mod 0")) << screen.capture();
    screen.sendKeys("q");
    EXPECT_EQ(0, screen.waitForExit());
}

TEST(ScreenInTerminal, FollowingModeRelaysTheNewSize)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(100, 30, probe("TERM=xterm", "6"));
    START_OR_FAIL(screen);
    ASSERT_TRUE(screen.waitForText("probe screen 100x30")) << screen.capture();
    ASSERT_TRUE(screen.resize(120, 40));
    // The relay reaches the interface at its next read.
    EXPECT_TRUE(screen.waitForText("resized 120x40")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("probe screen 120x40")) << screen.capture();
    screen.sendKeys("q");
    EXPECT_EQ(0, screen.waitForExit());
}

TEST(ScreenInTerminal, DecodesKeysTheTerminalSends)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, probe("TERM=xterm", "4"));
    START_OR_FAIL(screen);
    ASSERT_TRUE(screen.waitForText("probe screen")) << screen.capture();
    static const struct { const char* hex; const char* shown; } cases[] = {
        { "1b 61", "key 0xD0000041 mod 8" },
        { "1b 5b 31 3b 35 43", "key 0x105 mod 4" },
        { "1b 5b 31 3b 32 41", "key 0x103 mod 3" },
        { "1b 5b 32 3b 35 7e", "key 0xF000014B mod 4" },
        { "0f", "key 0x103 mod 0" },
        { "01", "key 0x1 mod 4" },
        { "7f", "key 0x107 mod 0" },
        { "09", "key 0x9 mod 4" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        screen.sendHex(c.hex);
        EXPECT_TRUE(screen.waitForText(c.shown)) << screen.capture();
    }
    screen.sendKeys("q");
    EXPECT_EQ(0, screen.waitForExit());
}

TEST(ScreenInTerminal, ReadsMouseReports)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    // X10 reports under "screen", SGR ones under xterm: a left click at
    // column 1, line 1, a wheel step up, then a double click (two presses
    // and releases in one burst) at column 3, line 2.
    static const struct { const char* term; const char* press; const char* wheel; const char* twice; } cases[] = {
        { "screen", "1b 5b 4d 20 21 21 1b 5b 4d 23 21 21", "1b 5b 4d 60 21 21",
          "1b 5b 4d 20 23 22 1b 5b 4d 23 23 22 1b 5b 4d 20 23 22 1b 5b 4d 23 23 22" },
        { "xterm", "1b 5b 3c 30 3b 31 3b 31 4d 1b 5b 3c 30 3b 31 3b 31 6d", "1b 5b 3c 36 34 3b 31 3b 31 4d",
          "1b 5b 3c 30 3b 33 3b 32 4d 1b 5b 3c 30 3b 33 3b 32 6d 1b 5b 3c 30 3b 33 3b 32 4d 1b 5b 3c 30 3b 33 3b 32 6d" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        TmuxScreen screen(80, 25, probe(std::string("TERM=") + c.term, "4"));
        START_OR_FAIL(screen);
        ASSERT_TRUE(screen.waitForText("mouse 1")) << screen.capture();
        screen.sendHex(c.press);
        EXPECT_TRUE(screen.waitForText("mouse 4 at 1,1 double 0")) << screen.capture();
        screen.sendHex(c.wheel);
        EXPECT_TRUE(screen.waitForText("key 0x153")) << screen.capture();
        screen.sendHex(c.twice);
        EXPECT_TRUE(screen.waitForText("mouse 0 at 3,2 double 1")) << screen.capture();
        screen.sendKeys("q");
        EXPECT_EQ(0, screen.waitForExit());
    }
}

TEST(ScreenInTerminal, InputAtItsEndEndsTheRunWithStatusTwo)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, probe("TERM=xterm", "4 < /dev/null"));
    START_OR_FAIL(screen);
    EXPECT_EQ(2, screen.waitForExit(10000)) << screen.capture();
}

}  // namespace
