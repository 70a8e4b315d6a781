// Console input records through the event reader: Alt hot keys, keys
// without a character, Shift alone, wheel steps, double clicks and a held
// button; and the clipboard through the system's.
#include <windows.h>

#include <cstring>
#include <gtest/gtest.h>

#include "tui/screen/Clipboard.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenConstants.h"
#include "windows/support/ConsoleSupport.h"

namespace {

// Each case feeds one key record and reads one event; the character decides which modifiers stay
// on the event, as Alt+X keeps none while Alt+F4, without a character, keeps LEFT_ALT_PRESSED.
TEST_F(ConsoleInputTest, KeyRecordsBecomeKeyEvents)
{
    struct
    {
        const char* name;
        char character;
        WORD virtualKey;
        DWORD state;
        uint32_t key;
        uint32_t modifiers;
    } cases[] = {
        { "Alt+X", 'x', 'X', LEFT_ALT_PRESSED, 0xC0000058, 0 },
        { "Alt+F4", 0, VK_F4, LEFT_ALT_PRESSED, 0xC0000073, LEFT_ALT_PRESSED },
        { "Ctrl+Up", 0, VK_UP, LEFT_CTRL_PRESSED, 0x80000026, LEFT_CTRL_PRESSED },
        { "Ctrl+W", 23, 'W', LEFT_CTRL_PRESSED, 0xA0000009, 0 },
        { "Tab", 9, VK_TAB, 0, 9, 0xC },
        { "character 0xE9", (char)0xE9, 0, 0, 233, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feedKey(c.character, c.virtualKey, c.state);
        Evenement event;
        ASSERT_TRUE(readEvent(&event));
        EXPECT_EQ(c.key, (uint32_t)event.getKey());
        EXPECT_EQ(c.modifiers, (uint32_t)event.modifiers);
    }
}

// Shift alone and a release give no event, and a read on an empty queue returns false rather than
// waiting, as the third read shows.
TEST_F(ConsoleInputTest, ModifierKeysAloneAndReleasesGiveNothing)
{
    feedKey(0, VK_SHIFT, SHIFT_PRESSED);
    feedKey('a', 'A', 0, false);
    Evenement event;
    EXPECT_FALSE(readEvent(&event));
    EXPECT_FALSE(readEvent(&event));
    EXPECT_FALSE(readEvent(&event));
}

TEST_F(ConsoleInputTest, WheelStepsArePageKeys)
{
    // The wheel's step is in the high word of the button state: a negative step gives page down, a
    // positive one page up.
    feedMouse(10, 5, 0xFF880000, MOUSE_WHEELED);
    Evenement event;
    ASSERT_TRUE(readEvent(&event));
    EXPECT_EQ(kKeyPageDown, event.getKey());
    feedMouse(10, 5, 0x00780000, MOUSE_WHEELED);
    ASSERT_TRUE(readEvent(&event));
    EXPECT_EQ(kKeyPageUp, event.getKey());
}

TEST_F(ConsoleInputTest, DoubleClickAndHeldButton)
{
    // A double-click record gives one event with a click count of 1 for button 0 at the record's
    // cell.
    feedMouse(12, 4, FROM_LEFT_1ST_BUTTON_PRESSED, DOUBLE_CLICK);
    Evenement event;
    ASSERT_TRUE(readEvent(&event));
    EXPECT_EQ(Evenement::kMouse, event.kind);
    EXPECT_EQ(1, event.getClickCount());
    EXPECT_EQ(0, event.getMouseButton());
    int column;
    int line;
    event.getMousePosition(&column, &line);
    EXPECT_EQ(12, column);
    EXPECT_EQ(4, line);

    // A button held without a new record keeps reporting on each poll.
    feedMouse(20, 6, FROM_LEFT_1ST_BUTTON_PRESSED, 0);
    // Polls with no new record repeat the left button with a click count of 0.
    for (int poll = 0; poll < 3; ++poll) {
        SCOPED_TRACE(poll);
        ASSERT_TRUE(readEvent(&event));
        EXPECT_EQ(kMouseButtonLeft, event.getMouseButton());
        EXPECT_EQ(0, event.getClickCount());
    }
    // Once the key record is read, the next poll returns nothing: the held button is not reported
    // again after another record.
    feedKey('q', 'Q', 0);
    ASSERT_TRUE(readEvent(&event));
    EXPECT_EQ('q', event.getKey());
    EXPECT_FALSE(readEvent(&event));
}

// The system clipboard's text, read with the system's own calls.
std::string systemClipboardText()
{
    std::string text = "<none>";
    if (!OpenClipboard(nullptr))
        return "<closed>";
    HANDLE data = GetClipboardData(CF_TEXT);
    // The data is locked only when present, and unlocked only when the lock succeeded.
    const char* locked = data != nullptr ? (const char*)GlobalLock(data) : nullptr;
    if (locked != nullptr) {
        text = locked;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// A text reaches the system clipboard and a local copy of length 3; raw bytes stay local, so the
// system still holds "abc".
TEST(SystemClipboard, TextsGoThroughTheSystemClipboardRawBytesNever)
{
    setClipboard("abc");
    EXPECT_EQ("abc", systemClipboardText());
    ASSERT_TRUE(clipboardHasText());
    ASSERT_NE(nullptr, clipboard.content);
    EXPECT_STREQ("abc", clipboard.content);
    EXPECT_EQ(3u, clipboard.length);

    setClipboardBytes("\x01\x02\x03\x04", 4);
    EXPECT_TRUE(clipboardHasContent());
    EXPECT_TRUE(clipboard.raw);
    EXPECT_EQ(4u, clipboard.length);
    EXPECT_EQ("abc", systemClipboardText());
    // A text on the system clipboard replaces the raw bytes for a paste.
    EXPECT_TRUE(clipboardHasText());
    EXPECT_FALSE(clipboard.raw);
    // Cleared so that no later test finds this text.
    clearClipboard();
}

}  // namespace
