// The edit text: lines cut at their own line ends, insertion with and
// without overwrite, Backspace and Delete across lines, tabs, the widest
// line kept up to date, and what is drawn after a change.
#include "tui/editor/EditText.h"

#include <vector>

#include "foundation/Screen.h"
#include "support/EditorKeys.h"

namespace {

class EditTextTest : public PacedToolkitScreenTest
{
};

// Each line is collected as getLine returns it, with its own line-end characters, so the test
// cases can compare line ends exactly.
std::vector<std::string> linesOf(EditText& view)
{
    std::vector<std::string> result;
    for (size_t i = 0; i < view.getLineCount(); ++i)
        result.push_back(view.getLine(i));
    return result;
}

TEST_F(EditTextTest, TextIsCutAtEachLineEnd)
{
    // Each of \r\n, \n\r, \n and \r ends one line. Doubled \n or doubled \r ends two lines. Text
    // ending in a line end gets a last empty line, and empty text is one empty line.
    static const struct { const char* text; std::vector<std::string> lines; } cases[] = {
        { "", { "" } },
        { "abc", { "abc" } },
        { "a\r\nb", { "a\r\n", "b" } },
        { "a\n\rb", { "a\n\r", "b" } },
        { "a\n\nb", { "a\n", "\n", "b" } },
        { "a\r\rb", { "a\r", "\r", "b" } },
        { "a\n", { "a\n", "" } },
        { "a\r\n\r\n", { "a\r\n", "\r\n", "" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EditText view(c.text, nullptr, 4, true, false, zoneOf(1, 1, 20, 6), nullptr);
        EXPECT_EQ(c.lines, linesOf(view));
        // Joining the lines again gives back the original text, line ends included.
        EXPECT_EQ(c.text, textOf(view));
        EXPECT_EQ(c.lines.size(), view.getContentLines());
    }
    // Null text with length 0 also gives a single empty line.
    EditText none(nullptr, nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    EXPECT_EQ(std::vector<std::string>{ "" }, linesOf(none));
}

TEST_F(EditTextTest, InsertingLineEndsSplitsTheLine)
{
    EditText view("xyz", nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    view.insertText("a\r\nb", 0, 1);
    EXPECT_EQ((std::vector<std::string>{ "xa\r\n", "byz" }), linesOf(view));
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(1u, view.getCursorColumn());
    view.insertText("1\n2\n3", 1, 3);
    EXPECT_EQ((std::vector<std::string>{ "xa\r\n", "byz1\n", "2\n", "3" }), linesOf(view));
    EXPECT_EQ(3u, view.getCursorLine());
    EXPECT_EQ(1u, view.getCursorColumn());
}

TEST_F(EditTextTest, OverwriteTypesOverCharactersAndAppendsAtTheEnd)
{
    // In overwrite mode each inserted character covers the next character before the line end, and
    // is appended once there is none. Line ends in the inserted text split the line as usual. For
    // "abcdef", X covers b, the \n splits off "cdef", and Y covers c, giving "aX\nYdef".
    static const struct {
        const char* text; const char* inserted; uint32_t line, column; const char* result;
    } cases[] = {
        { "abc", "x", 0, 1, "axc" },
        { "abc", "x", 0, 3, "abcx" },
        { "abc\nd", "xyz", 0, 2, "abxyz\nd" },      // the line end moves behind
        { "abcdef", "X\nY", 0, 1, "aX\nYdef" },      // the new line after the covered b
        { "ab\nc", "X\nY", 0, 1, "aX\nY\nc" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.result)));
        EditText view(c.text, nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
        view.setOverwriteMode(true);
        view.insertText(c.inserted, c.line, c.column);
        EXPECT_EQ(c.result, textOf(view));
    }
}

TEST_F(EditTextTest, TypedKeysFollowTheInsertMode)
{
    EditText view("abc", nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    view.takeFocus(kFocusThisOnly);
    view.setCursorPosition(0, 1, 0);
    EXPECT_TRUE(press(view, 'x'));
    EXPECT_EQ("axbc", textOf(view));
    EXPECT_TRUE(press(view, kKeyInsert));
    EXPECT_TRUE(view.isOverwriteMode());
    press(view, 'y');
    EXPECT_EQ("axyc", textOf(view));
    // Enter still splits the line in overwrite mode and covers no character. The cursor moves to
    // the start of the new line.
    press(view, kKeyEnter);
    EXPECT_EQ("axy\nc", textOf(view));
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(0u, view.getCursorColumn());
}

TEST_F(EditTextTest, BackspaceAndDeleteJoinLinesAtTheirEnds)
{
    EditText view("ab\r\ncd", nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    view.takeFocus(kFocusThisOnly);
    view.setCursorPosition(0, 0, 0);
    // Backspace at the very start is consumed but changes nothing.
    EXPECT_TRUE(press(view, kKeyBackspace));      // at the very start: nothing
    EXPECT_EQ("ab\r\ncd", textOf(view));
    view.setCursorPosition(1, 0, 0);
    // Backspace at column 0 removes the whole \r\n pair and puts the cursor at the old end of the
    // previous line, column 2.
    press(view, kKeyBackspace);
    EXPECT_EQ("abcd", textOf(view));
    EXPECT_EQ(0u, view.getCursorLine());
    EXPECT_EQ(2u, view.getCursorColumn());
    view.insertText("\n", 0, 2);
    view.setCursorPosition(0, 2, 0);
    press(view, kKeyDelete);
    EXPECT_EQ("abcd", textOf(view));
    view.setCursorPosition(0, 4, 0);
    EXPECT_TRUE(press(view, kKeyDelete));         // at the very end: nothing
    EXPECT_EQ("abcd", textOf(view));
    view.setCursorPosition(0, 1, 0);
    press(view, kKeyDelete);
    // Delete removes 'b' at column 1, then Backspace removes 'a' before it.
    press(view, kKeyBackspace);
    EXPECT_EQ("cd", textOf(view));
}

TEST_F(EditTextTest, SelectionIsReplacedByTypingAndRemovedByDelete)
{
    EditText view("one two\nthree", nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    view.takeFocus(kFocusThisOnly);
    view.setCursorPosition(0, 4, 0);
    // From (0, 4), Shift+Down selects "two\nthre", which typing 'X' replaces.
    press(view, kKeyDown, kModifierShift);
    press(view, 'X');
    EXPECT_EQ("one Xe", textOf(view));
    // After typing, the cursor is at column 5. Shift+Home selects "one X", which Delete removes.
    press(view, kKeyHome, kModifierShift);
    press(view, kKeyDelete);
    EXPECT_EQ("e", textOf(view));
}

TEST_F(EditTextTest, TabTakesTwoCellsAndIsRefusedWhenAsked)
{
    EditText view("ab", nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    view.takeFocus(kFocusThisOnly);
    view.setCursorPosition(0, 1, 0);
    EXPECT_TRUE(press(view, kKeyTab));
    EXPECT_EQ("a\tb", textOf(view));
    // The tab's cells (two on a terminal, one on the console) and the cursor's.
    EXPECT_EQ(3u + charDisplayWidth('\t'), view.getContentColumns());

    // With the last boolean argument set to true, Tab is not consumed and inserts nothing.
    EditText refusing("ab", nullptr, 0, true, true, zoneOf(1, 1, 20, 6), nullptr);
    refusing.takeFocus(kFocusThisOnly);
    EXPECT_FALSE(press(refusing, kKeyTab));
    EXPECT_EQ("ab", textOf(refusing));
}

TEST_F(EditTextTest, ReadOnlyTextTakesEditingKeysWithoutChange)
{
    EditText view("ab\ncd", nullptr, 0, false, false, zoneOf(1, 1, 20, 6), nullptr);
    view.takeFocus(kFocusThisOnly);
    // Backspace, Delete and Insert are consumed without effect. Enter and printable keys are not
    // consumed.
    EXPECT_TRUE(press(view, kKeyBackspace));
    EXPECT_TRUE(press(view, kKeyDelete));
    EXPECT_TRUE(press(view, kKeyInsert));
    EXPECT_FALSE(view.isOverwriteMode());
    EXPECT_FALSE(press(view, kKeyEnter));
    EXPECT_FALSE(press(view, 'x'));
    EXPECT_EQ("ab\ncd", textOf(view));
}

TEST_F(EditTextTest, WidestLineIsMeasuredAgainWhenItShrinks)
{
    EditText view("short\nthe widest line\nmid line", nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    // "the widest line" has 15 characters, plus one cell for the cursor.
    EXPECT_EQ(16u, view.getContentColumns());
    view.insertText("xxxx", 2, 0);                // wider than before, not the widest
    EXPECT_EQ(16u, view.getContentColumns());
    view.removeText(1, 3, 1, 15);                 // the widest one shrinks
    EXPECT_EQ(13u, view.getContentColumns());
    view.insertText("0123456789abcdefghij", 0, 5);
    EXPECT_EQ(26u, view.getContentColumns());
    // Removing from (0, 2) to (1, 1) joins "sh" and "he". The 25-character line is gone, and the
    // width falls back to 13.
    view.removeText(0, 2, 1, 1);                  // the widest one disappears
    EXPECT_EQ("sh", std::string(view.getLine(0)).substr(0, 2));
    EXPECT_EQ(13u, view.getContentColumns());
}

TEST_F(EditTextTest, ChangeRedrawsTheChangedLinesOnly)
{
    EditText view("abc\ndef\nghi", nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    view.takeFocus(kFocusThisOnly);
    view.draw();
    moveCursor(1, 3);
    // A mark written on screen row 3 outside the view. It survives only if row 3 is not redrawn.
    printScreen("%s", "#");
    view.setCursorPosition(0, 3, 0);
    press(view, 'x');
    EXPECT_EQ("abcx", line(1));
    EXPECT_EQ("#hi", line(3));                    // one line changed: only it
    // Enter shifts the lines below, so rows 2 to 4 are all redrawn and the mark is covered.
    press(view, kKeyEnter);
    EXPECT_EQ("abcx", line(1));
    EXPECT_EQ("", line(2));
    EXPECT_EQ("def", line(3));
    EXPECT_EQ("ghi", line(4));
}

TEST_F(EditTextTest, TypingPastTheRightEdgeScrollsTheView)
{
    EditText view("", nullptr, 0, true, false, zoneOf(1, 1, 10, 4), nullptr);
    view.takeFocus(kFocusThisOnly);
    view.draw();
    typeKeys(view, "abcdefghijkl");
    EXPECT_EQ(12u, view.getCursorColumn());
    // Twelve characters typed. The view shows from column 4, so the screen cursor sits at 12 - 4 +
    // 1 = 9.
    EXPECT_EQ(4u, view.firstShownColumn());
    EXPECT_EQ("efghijkl", line(1));
    int column;
    int row;
    getCursorPosition(&column, &row);
    EXPECT_EQ(9, column);
    EXPECT_EQ(1, row);
}

TEST_F(EditTextTest, GetTextJoinsEveryLine)
{
    EditText view("a\r\nb\n\rc\rd", nullptr, 0, true, false, zoneOf(1, 1, 20, 6), nullptr);
    EXPECT_EQ("a\r\nb\n\rc\rd", textOf(view));
    // Setting null text leaves a single empty line, just as constructing with it does.
    view.setText(nullptr, 0);
    EXPECT_EQ("", textOf(view));
    EXPECT_EQ(1u, view.getLineCount());
}

}  // namespace
