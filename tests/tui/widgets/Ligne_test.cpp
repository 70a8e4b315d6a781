// Entry lines: the buffer that grows (its own, or out of the caller's),
// insert and overwrite, the clipboard and its filters, the keys left to the
// window, the view of a narrow field, read-only lines and the mouse.
#include "tui/widgets/Ligne.h"

#include <cstring>

#include "foundation/PacingClock.h"
#include "support/ToolkitScreen.h"
#include "tui/screen/Clipboard.h"
#include "tui/widgets/LigneNum.h"

namespace {

// Each test runs with a CountingClock as the pacing clock, which adds up the pauses the line asks
// for so the mouse test can read them back, and with the clipboard emptied before and after, so
// one test's copied text never reaches the next.
class LigneTest : public ToolkitScreenTest
{
protected:
    void SetUp() override
    {
        ToolkitScreenTest::SetUp();
        // The clock is installed after the base set-up, and TearDown takes it away before the base
        // tear-down, the reverse order.
        setPacingClock(&clock_);
        clearClipboard();
    }
    void TearDown() override
    {
        clearClipboard();
        // The clock is a member of the fixture, so it is unset here rather than left installed
        // past the test.
        setPacingClock(nullptr);
        ToolkitScreenTest::TearDown();
    }
    // Sends a key; returns whether the line consumed it.
    static bool press(Ligne& line, int32_t key, int32_t modifiers = 0)
    {
        Evenement event = keyEvent(key);
        event.modifiers = modifiers;
        line.handleEvent(&event);
        // The line clears an event it takes to kNone; any other kind left behind means the key was
        // left for the window.
        return event.kind == Evenement::kNone;
    }
    static void type(Ligne& line, const char* text)
    {
        // The cast through unsigned char keeps bytes above 127 from turning into negative key
        // codes.
        for (const char* p = text; *p != '\0'; ++p)
            press(line, (unsigned char)*p);
    }
    // A focused, shown line of the width at column 1, line 1.
    static void show(Ligne& line, int width)
    {
        line.placeHorizontally(1, width);
        line.placeVertically(1, 1);
        line.draw();
        // Focus is taken after drawing, so the cursor and the focused colours are on screen when
        // the test starts pressing keys.
        line.takeFocus(kFocusLastFocused);
    }

    CountingClock clock_;
};

// A capacity of 16 holds 15 characters and the terminator, so the 16th character, 'p', doubles the
// buffer to 32.
TEST_F(LigneTest, OwnBufferDoublesWhenTheTextFillsIt)
{
    Ligne line(true, emptyZone(), nullptr);
    EXPECT_EQ(4u, line.getMinWidth());
    EXPECT_EQ(16u, line.getPreferredWidth());
    EXPECT_EQ(1u, line.getMaxHeight());
    show(line, 20);
    type(line, "abcdefghijklmno");
    EXPECT_EQ(16u, line.getCapacity());
    type(line, "p");
    EXPECT_EQ(32u, line.getCapacity());
    EXPECT_STREQ("abcdefghijklmnop", line.getText());
    EXPECT_TRUE(line.isModified());
}

// The six-byte buffer holds five characters and the terminator. The sixth character moves the text
// into a buffer of the line's own at twice the size, 12, and the caller's array keeps "abcde".
TEST_F(LigneTest, CallersBufferIsEmptiedThenLeftWithTheOlderText)
{
    char buffer[6] = "full";
    Ligne line(buffer, sizeof(buffer), true, emptyZone(), nullptr);
    EXPECT_EQ('\0', buffer[0]);
    show(line, 20);
    type(line, "abcde");
    EXPECT_STREQ("abcde", buffer);
    EXPECT_FALSE(line.ownsBuffer());
    type(line, "f");
    EXPECT_TRUE(line.ownsBuffer());
    EXPECT_STREQ("abcdef", line.getText());
    EXPECT_STREQ("abcde", buffer);
    EXPECT_EQ(12u, line.getCapacity());
}

// Overwriting at the end appends 'd'. After Home, 'X' replaces the 'a'. Ctrl+V then inserts "12"
// rather than overwriting, and leaves the cursor after the pasted text, at index 3.
TEST_F(LigneTest, OverwriteReplacesButAppendsAtTheEndAndPasteInserts)
{
    Ligne line(true, emptyZone(), nullptr);
    show(line, 20);
    type(line, "abc");
    EXPECT_TRUE(press(line, kKeyInsert));
    EXPECT_TRUE(line.isOverwriting());
    type(line, "d");
    EXPECT_STREQ("abcd", line.getText());
    press(line, kKeyHome);
    type(line, "X");
    EXPECT_STREQ("Xbcd", line.getText());
    setClipboard("12");
    // Control letters are counted up from Ctrl+A: 'V' - 'A' = 21 gives Ctrl+V.
    EXPECT_TRUE(press(line, kKeyCtrlA + ('V' - 'A')));
    EXPECT_STREQ("X12bcd", line.getText());
    EXPECT_EQ(3u, line.getCursor());
}

TEST_F(LigneTest, PasteKeepsWhatTheFilterLetsThrough)
{
    // Only text before the first line break is pasted, and a clipboard that starts with a break
    // pastes nothing and beeps once. A digits-only line rejects "12a" whole with a beep but takes
    // "42" from "42\r7" without one.
    static const struct {
        const char* clipboard;
        bool digits;
        const char* text;
        int beeps;
    } cases[] = {
        { "first\nsecond", false, "first", 0 },
        { "\nsecond", false, "", 1 },
        { "12a", true, "", 1 },
        { "42\r7", true, "42", 0 },
        { "", false, "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        Ligne plain(true, emptyZone(), nullptr);
        LigneNum number(emptyZone(), nullptr);
        Ligne& line = c.digits ? (Ligne&)number : plain;
        show(line, 20);
        setClipboard(c.clipboard);
        // The beep count carries over from case to case, so each case checks the difference from
        // before the paste.
        int before = cells_.beeps();
        line.paste();
        EXPECT_STREQ(c.text, line.getText());
        EXPECT_EQ(c.beeps, cells_.beeps() - before);
        // Hidden here, while the line still exists, because both lines are destroyed at the end of
        // each pass.
        line.hide();
    }
}

// A digits line leaves Space and letters to the window. Enter stays a key until a command is set,
// and then becomes that command. Ctrl+A is taken only when it would change the selection.
TEST_F(LigneTest, KeysLeftToTheWindow)
{
    LigneNum number(emptyZone(), nullptr);
    show(number, 10);
    EXPECT_FALSE(press(number, kKeySpace));
    EXPECT_FALSE(press(number, 'a'));
    EXPECT_TRUE(press(number, '7'));
    EXPECT_STREQ("7", number.getText());
    number.hide();

    Ligne line(true, emptyZone(), nullptr);
    show(line, 10);
    Evenement enter = keyEvent(kKeyEnter);
    line.handleEvent(&enter);
    EXPECT_EQ(kKeyEnter, enter.getKey());           // no command: the window's
    line.setCommand(3);
    line.handleEvent(&enter);
    EXPECT_EQ(3, enter.getCommand());
    EXPECT_FALSE(press(line, kKeyTab));
    // Ctrl+A on an empty line, or with everything selected, is not taken.
    EXPECT_FALSE(press(line, kKeyCtrlA));
    type(line, "abc");
    EXPECT_TRUE(press(line, kKeyCtrlA));
    EXPECT_FALSE(press(line, kKeyCtrlA));
    line.hide();
}

TEST_F(LigneTest, SelectionIsCopiedCutAndDeleted)
{
    Ligne line(true, emptyZone(), nullptr);
    show(line, 20);
    type(line, "hello world");
    // Three Shift+Left presses from the end, index 11, select indexes 8 to 11, "rld".
    press(line, kKeyLeft, kModifierShift);
    press(line, kKeyLeft, kModifierShift);
    press(line, kKeyLeft, kModifierShift);
    size_t low;
    size_t high;
    ASSERT_TRUE(line.getSelection(&low, &high));
    EXPECT_EQ(8u, low);
    EXPECT_EQ(11u, high);
    EXPECT_TRUE(press(line, kKeyCtrlA + ('C' - 'A')));
    ASSERT_TRUE(clipboardHasText());
    EXPECT_STREQ("rld", clipboard.content);
    // The selection shows in its own colours.
    const CouleursEcran& scheme = CouleursEcran::defaults();
    // Column 1 of the field is kept for the left mark, so index i shows at column i + 2. The 'r'
    // at index 8 is in column 10 and selected, and the 'o' at index 7 is in column 9 and plain.
    EXPECT_EQ((int)scheme.get(kColourEntrySelectionBackground), backgroundAt(10, 1));
    EXPECT_EQ((int)scheme.get(kColourEntryBackground), backgroundAt(9, 1));

    // With a selection, Backspace deletes only the selection; the next Backspace deletes one
    // character.
    EXPECT_TRUE(press(line, kKeyBackspace));
    EXPECT_STREQ("hello wo", line.getText());
    EXPECT_FALSE(line.getSelection(&low, &high));
    press(line, kKeyBackspace);
    EXPECT_STREQ("hello w", line.getText());
    press(line, kKeyHome);
    press(line, kKeyRight, kModifierShift);
    // Ctrl+X cuts the selected 'h'. The Delete that follows removes the 'e' now under the cursor
    // at index 0.
    EXPECT_TRUE(press(line, kKeyCtrlA + ('X' - 'A')));
    EXPECT_STREQ("ello w", line.getText());
    ASSERT_TRUE(clipboardHasText());
    EXPECT_STREQ("h", clipboard.content);
    press(line, kKeyDelete);
    EXPECT_STREQ("llo w", line.getText());
    // A move without Shift drops the selection.
    press(line, kKeyRight, kModifierShift);
    press(line, kKeyRight);
    EXPECT_FALSE(line.getSelection(&low, &high));
    line.hide();
}

// In a width of 10, columns 2 to 9 show text. With the cursor at the end, that cell is empty, so
// 20 characters show their last 7 from index 13: 20 - 7 = 13.
TEST_F(LigneTest, NarrowFieldScrollsAndShowsItsMarks)
{
    Ligne line(true, emptyZone(), nullptr);
    show(line, 10);
    type(line, "abcdefgh");
    int column;
    int row;
    getCursorPosition(&column, &row);
    EXPECT_EQ(9, column);                   // the last cell of the field
    EXPECT_EQ(1u, line.getFirstShown());
    EXPECT_EQ(1u, cells_.cellAt(1, 1).symbol);     // the left mark
    type(line, "ijklmnopqrst");
    getCursorPosition(&column, &row);
    EXPECT_EQ(9, column);
    EXPECT_EQ(13u, line.getFirstShown());
    EXPECT_EQ("nopqrst", this->line(1).substr(1));
    // After Home the text shows from index 0 in columns 2 to 9, and the right mark in column 10
    // points at the rest.
    press(line, kKeyHome);
    EXPECT_EQ(0u, line.getFirstShown());
    EXPECT_EQ(0u, cells_.cellAt(1, 1).symbol);
    EXPECT_EQ(1u, cells_.cellAt(10, 1).symbol);    // the right mark
    EXPECT_EQ("abcdefgh", this->line(1).substr(1, 8));
    line.hide();
}

// A read-only line turns letters away and swallows Backspace without a change. Its arrows and End
// only move the view: 16 characters in 8 cells end at a first shown index of 16 - 8 = 8.
TEST_F(LigneTest, ReadOnlyLineOnlyScrolls)
{
    Ligne line(false, emptyZone(), nullptr);
    show(line, 10);
    line.setText("0123456789abcdef");
    EXPECT_FALSE(press(line, 'x'));
    EXPECT_TRUE(press(line, kKeyBackspace));
    EXPECT_STREQ("0123456789abcdef", line.getText());
    EXPECT_TRUE(press(line, kKeyRight));
    EXPECT_EQ(1u, line.getFirstShown());
    EXPECT_TRUE(press(line, kKeyEnd));
    EXPECT_EQ(8u, line.getFirstShown());
    EXPECT_TRUE(press(line, kKeyLeft));
    EXPECT_EQ(7u, line.getFirstShown());
    // Focused, it shows its colours swapped.
    const CouleursEcran& scheme = CouleursEcran::defaults();
    // Column 5 holds text, and its background is the scheme's entry text colour, the swap shown
    // while focused.
    EXPECT_EQ(asBackground(scheme.get(kColourEntryText)), backgroundAt(5, 1));
    line.hide();
}

// A click in column 4 puts the cursor at index 4 - 2 = 2. The double click (last argument) selects
// all six characters.
TEST_F(LigneTest, MousePlacesTheCursorDragsSelectAndMarksStep)
{
    Ligne line(true, emptyZone(), nullptr);
    show(line, 10);
    type(line, "abcdef");
    Evenement click = mouseEvent(kMouseButtonLeft, 4, 1);
    line.handleEvent(&click);
    EXPECT_EQ(2u, line.getCursor());
    EXPECT_EQ(Evenement::kNone, click.kind);

    Evenement twice = mouseEvent(0, 4, 1, true);
    line.handleEvent(&twice);
    size_t low;
    size_t high;
    ASSERT_TRUE(line.getSelection(&low, &high));
    EXPECT_EQ(0u, low);
    EXPECT_EQ(6u, high);

    // A press in column 1 leaves the cursor at 5, drops the selection and asks the clock for one
    // repeat pause.
    Evenement mark = mouseEvent(kMouseButtonLeft, 1, 1);
    line.handleEvent(&mark);
    EXPECT_EQ(5u, line.getCursor());
    EXPECT_EQ((int)kMouseRepeatPauseMilliseconds, clock_.pauses);
    EXPECT_FALSE(line.getSelection(&low, &high));

    // Another button is left alone.
    Evenement right = mouseEvent(kMouseButtonRight, 4, 1);
    line.handleEvent(&right);
    EXPECT_EQ(Evenement::kMouse, right.kind);
    line.hide();
}

}  // namespace
