// The editor window in a real terminal: the probe's editor scene run in
// tmux. Typing and Ctrl+U change the text and the indicators on screen,
// Shift+Right selects a word that Ctrl+C copies and Ctrl+V pastes
// again, Insert switches to typing over, and the function keys issue the
// window's commands.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>

#include "support/ProgramFence.h"
#include "support/TestPaths.h"
#include "support/TmuxScreen.h"

namespace {

TEST(EditorInTerminal, TypingUndoSelectionPasteAndFunctionKeys)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, std::string("env TERM=xterm ") + screenProbePath() + " 4 editor");
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("alpha beta")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("I--- L1:C1")) << screen.capture();

    screen.sendKeys("xyz");
    EXPECT_TRUE(screen.waitForText("xyzalpha beta")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("IMU- L1:C4")) << screen.capture();
    screen.sendHex("15");                                 // Ctrl+U
    EXPECT_TRUE(screen.waitForTextGone("xyz")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("I--R L1:C1")) << screen.capture();

    // Shift+Right five times selects "alpha"; copied, pasted at the end.
    for (int i = 0; i < 5; ++i)
        screen.sendHex("1b 5b 31 3b 32 43");
    EXPECT_TRUE(screen.waitForText("L1:C6")) << screen.capture();
    screen.sendHex("03");                                 // Ctrl+C
    // Home and End come without their modifiers from this terminal, which
    // then counts as all held: plain arrows move instead.
    for (int i = 0; i < 5; ++i)
        screen.sendKeys("Right");
    EXPECT_TRUE(screen.waitForText("L1:C11")) << screen.capture();
    screen.sendHex("16");                                 // Ctrl+V
    EXPECT_TRUE(screen.waitForText("alpha betaalpha")) << screen.capture();

    // Insert: typing over the first letters.
    screen.sendKeys("IC");
    EXPECT_TRUE(screen.waitForText("OMU- ")) << screen.capture();
    for (int i = 0; i < 15; ++i)
        screen.sendKeys("Left");
    EXPECT_TRUE(screen.waitForText("L1:C1")) << screen.capture();
    screen.sendKeys("ZZ");
    EXPECT_TRUE(screen.waitForText("ZZpha betaalpha")) << screen.capture();
    screen.sendKeys("IC");
    EXPECT_TRUE(screen.waitForText("IMU- ")) << screen.capture();

    screen.sendKeys("F3");
    EXPECT_TRUE(screen.waitForText("command 12")) << screen.capture();
    screen.sendKeys("F1");
    EXPECT_TRUE(screen.waitForText("command 10")) << screen.capture();
    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

// Home and End as the table's sequences (a terminal that sends ESC [ 1 ~
// and ESC [ 4 ~, as tmux does) move the cursor without selecting: what is
// typed after them is inserted, nothing is replaced.
TEST(EditorInTerminal, HomeAndEndSequencesMoveWithoutSelecting)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, std::string("env TERM=xterm ") + screenProbePath() + " 4 editor");
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("I--- L1:C1")) << screen.capture();
    screen.sendHex("1b 5b 34 7e");
    EXPECT_TRUE(screen.waitForText("L1:C11")) << screen.capture();
    screen.sendKeys("Q");
    EXPECT_TRUE(screen.waitForText("alpha betaQ")) << screen.capture();
    screen.sendHex("1b 5b 31 7e");
    screen.sendKeys("P");
    EXPECT_TRUE(screen.waitForText("Palpha betaQ")) << screen.capture();
    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

// Keys typed behind the last one the program reads are not left to the
// shell: F10 that ends the editor and letters typed with it in one burst.
TEST(EditorInTerminal, KeysTypedAfterTheLastReadAreNotLeftToTheShell)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string left = scratch.file("left");
    TmuxScreen screen(80, 25, std::string("bash -c 'env TERM=xterm ") + screenProbePath()
                                  + " 4 editor; read -t 2 -r rest; printf \"[%s]\" \"$rest\" > " + left + "'");
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("I--- L1:C1")) << screen.capture();
    screen.sendHex("1b 5b 32 31 7e 7a 7a 7a");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
    std::ifstream file(left);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ("[]", text);
}

}  // namespace
