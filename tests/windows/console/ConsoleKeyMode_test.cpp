// The line-mode keys from the console's key records: the line editor's
// codes for the keys it knows, nothing for the others, and a wait that
// passes over records that are no key.
#include <windows.h>

#include <gtest/gtest.h>

#include "host/ConsoleKeyMode.h"
#include "windows/support/ConsoleSupport.h"

namespace {

// The line-mode tests read the same fed records as ConsoleInputTest, with the console switched to
// key mode.
class ConsoleKeyModeTest : public ConsoleInputTest
{
protected:
    void SetUp() override
    {
        ConsoleInputTest::SetUp();
        // A skipped base SetUp means no console to work with, so key mode is entered only when it
        // ran.
        if (!IsSkipped())
            enterConsoleKeyMode();
    }
};

// With no record fed, a read that does not wait returns kKeyNone.
TEST_F(ConsoleKeyModeTest, KeysAreRecordsOfARawConsole)
{
    EXPECT_TRUE(consoleKeysAreRecords());
    EXPECT_TRUE(isConsoleKeyModeRaw());
    EXPECT_EQ(kKeyNone, readConsoleKeyRecord(false));
}

TEST_F(ConsoleKeyModeTest, KeyPressesGiveTheLineEditorsCodes)
{
    struct
    {
        const char* name;
        char character;
        WORD virtualKey;
        DWORD state;
        int key;
    } cases[] = {
        { "letter", 'a', 'A', 0, 'a' },
        { "Enter", 13, VK_RETURN, 0, kKeyReturn },
        { "Escape", 27, VK_ESCAPE, 0, kKeyEscape },
        { "Backspace", 8, VK_BACK, 0, kKeyBackspace },
        { "Ctrl+P", 16, 'P', LEFT_CTRL_PRESSED, kKeyCtrlP },
        { "Ctrl+N", 14, 'N', RIGHT_CTRL_PRESSED, kKeyCtrlN },
        { "F1", 0, VK_F1, 0, kKeyHelp },
        { "character 0xE9", (char)0xE9, 0, 0, 0xE9 },
    };
    // Each key is read once, and a second read gives kKeyNone: one record yields one code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feedKey(c.character, c.virtualKey, c.state);
        EXPECT_EQ(c.key, readConsoleKeyRecord(false));
        EXPECT_EQ(kKeyNone, readConsoleKeyRecord(false));
    }
}

TEST_F(ConsoleKeyModeTest, KeysWithoutALineModeCodeAreDropped)
{
    feedKey(0, VK_UP, 0);
    feedKey('x', 'X', LEFT_ALT_PRESSED);
    feedKey(0, VK_SHIFT, SHIFT_PRESSED);
    feedKey('a', 'A', 0, false);
    // Up, Alt+X, Shift alone and a release have no line-mode code, so each read that does not wait
    // returns kKeyNone.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(kKeyNone, readConsoleKeyRecord(false)) << i;
}

TEST_F(ConsoleKeyModeTest, TheWaitPassesOverRecordsThatAreNoKey)
{
    feedKey(0, VK_DOWN, 0);
    feedKey('q', 'Q', 0, false);
    feedKey(0, VK_CONTROL, LEFT_CTRL_PRESSED);
    feedKey('5', '5', 0);
    // The waiting read passes over the Down key, the release and Ctrl alone, and returns the first
    // key with a code.
    EXPECT_EQ('5', readConsoleKeyRecord(true));
}

}  // namespace
