// The text view over an edit text: line ends never shown, the cursor keys
// and their targets, Shift and mouse selections, copying, searching, and
// the colours of text and selection.
#include "tui/editor/ViewText.h"

#include <cstring>

#include "foundation/Screen.h"
#include "support/EditorKeys.h"
#include "tui/editor/EditText.h"
#include "tui/screen/Clipboard.h"

namespace {

// An edit text that counts full drawings of its content and exposes the
// step of a held mouse button.
class CountingEdit : public EditText
{
public:
    CountingEdit(const char* text, bool editable, const ZoneEcran& zone)
        : EditText(text, nullptr, 0, editable, false, zone, nullptr)
    {
    }
    void drawContent() override
    {
        ++contentDrawn;
        EditText::drawContent();
    }
    using ViewText::followMouse;
    using ViewText::T_MouseDrag;

    int contentDrawn = 0;
};

// "line 00\n" .. "line 29\n" and a last empty line.
std::string numberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[24]; // room for any int: -O1 cannot see that i stays below 100
        snprintf(line, sizeof(line), "line %02d\n", i);
        text += line;
    }
    return text;
}

class ViewTextTest : public PacedToolkitScreenTest
{
};

TEST_F(ViewTextTest, LineLengthDropsTheLineEndOnly)
{
    static const struct { const char* text; size_t length; uint64_t cells; } cases[] = {
        { "abc", 3, 3 },
        { "abc\n", 3, 3 },
        { "abc\r", 3, 3 },
        { "abc\r\n", 3, 3 },
        { "abc\n\r", 3, 3 },
        { "", 0, 0 },
        { "a\tb\n", 3, 2 + (uint64_t)charDisplayWidth('\t') },   // a tab takes its printable form's cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.length, lineLengthWithoutEnd(c.text));
        EXPECT_EQ(c.cells, lineDisplayWidth(c.text));
    }
    EXPECT_EQ(0u, lineLengthWithoutEnd(nullptr));
    EXPECT_EQ(0u, lineDisplayWidth(nullptr));
}

TEST_F(ViewTextTest, CursorIsClampedToTheTextAndNeverAfterALineEnd)
{
    CountingEdit empty("", true, zoneOf(1, 1, 20, 6));
    empty.setCursorPosition(5, 7, 0);
    EXPECT_EQ(0u, empty.getCursorLine());
    EXPECT_EQ(0u, empty.getCursorColumn());

    CountingEdit view("ab\r\ncdef", true, zoneOf(1, 1, 20, 6));
    view.setCursorPosition(0, 9, 0);
    EXPECT_EQ(2u, view.getCursorColumn());
    view.setCursorPosition(9, 9, 0);
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(4u, view.getCursorColumn());
    view.takeFocus(kFocusThisOnly);
    view.setCursorPosition(0, 0, 0);
    press(view, kKeyEnd);
    EXPECT_EQ(2u, view.getCursorColumn());
    press(view, kKeyRight);       // past the end: the next line's start
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(0u, view.getCursorColumn());
    press(view, kKeyLeft);        // at column 0: the previous line's end
    EXPECT_EQ(0u, view.getCursorLine());
    EXPECT_EQ(2u, view.getCursorColumn());
}

TEST_F(ViewTextTest, KeysAtTheEdgesAreConsumedWithoutMoving)
{
    CountingEdit view("ab\ncd", true, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    view.setCursorPosition(1, 2, 0);
    EXPECT_TRUE(press(view, kKeyRight));
    EXPECT_TRUE(press(view, kKeyDown));
    EXPECT_TRUE(press(view, kKeyEnd));
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(2u, view.getCursorColumn());
    view.setCursorPosition(0, 0, 0);
    EXPECT_TRUE(press(view, kKeyLeft));
    EXPECT_TRUE(press(view, kKeyUp));
    EXPECT_TRUE(press(view, kKeyPageUp));
    EXPECT_EQ(0u, view.getCursorLine());
    EXPECT_FALSE(press(view, kKeyF0 + 3));    // not a key of the view
}

TEST_F(ViewTextTest, PageKeysMoveByThePageOrToTheEnds)
{
    // 20 x 6: five shown lines above the horizontal bar; 31 lines.
    std::string text = numberedLines(30);
    CountingEdit view(text.c_str(), false, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    ASSERT_EQ(5u, view.shownLines());
    static const struct { uint64_t from; int32_t key; uint64_t to; } cases[] = {
        { 0, kKeyPageDown, 5 },
        { 24, kKeyPageDown, 29 },
        { 26, kKeyPageDown, 30 },     // less than a page left: the last line
        { 30, kKeyPageDown, 30 },
        { 12, kKeyPageUp, 7 },
        { 4, kKeyPageUp, 0 },         // within the first page: line 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.key);
        view.setCursorPosition(c.from, 0, 0);
        EXPECT_TRUE(press(view, c.key));
        EXPECT_EQ(c.to, view.getCursorLine());
    }
}

TEST_F(ViewTextTest, TargetOutOfViewIsDrawnOnce)
{
    std::string text = numberedLines(30);
    CountingEdit view(text.c_str(), false, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    view.draw();
    view.contentDrawn = 0;
    press(view, kKeyPageDown);
    press(view, kKeyPageDown);
    EXPECT_EQ(2, view.contentDrawn);
    EXPECT_EQ(6u, view.firstShownLine());     // line 10 on the last shown row
    EXPECT_EQ("line 06", line(1).substr(0, 7));
    EXPECT_EQ("line 10", line(5).substr(0, 7));
    // A move inside the view draws nothing again.
    press(view, kKeyUp);
    EXPECT_EQ(2, view.contentDrawn);
    int column;
    int row;
    getCursorPosition(&column, &row);
    EXPECT_EQ(4, row);
    EXPECT_EQ(1, column);
}

TEST_F(ViewTextTest, ShiftSelectsAndAPlainMoveEndsTheSelection)
{
    CountingEdit view("abcdef\nghij", true, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    view.draw();
    const CouleursEcran& scheme = CouleursEcran::defaults();
    int normal = (int)scheme.get(kColourViewBackground);
    int selected = (int)scheme.get(kColourViewSelection);
    EXPECT_EQ((int)scheme.get(kColourViewText), foregroundAt(1, 1));
    EXPECT_EQ(normal, backgroundAt(1, 1));

    view.setCursorPosition(0, 1, 0);
    press(view, kKeyRight, kModifierShift);
    press(view, kKeyRight, kModifierShift);
    EXPECT_TRUE(view.isSelecting());
    EXPECT_EQ(1u, view.getAnchorColumn());
    EXPECT_EQ(3u, view.getCursorColumn());
    EXPECT_EQ(normal, backgroundAt(1, 1));
    EXPECT_EQ(selected, backgroundAt(2, 1));
    EXPECT_EQ(selected, backgroundAt(3, 1));
    EXPECT_EQ(normal, backgroundAt(4, 1));
    char* text = view.getSelectedText();
    EXPECT_STREQ("bc", text);
    free(text);

    press(view, kKeyRight);
    EXPECT_FALSE(view.isSelecting());
    EXPECT_EQ(normal, backgroundAt(2, 1));
    EXPECT_EQ(normal, backgroundAt(3, 1));
    EXPECT_EQ(4u, view.getCursorColumn());
}

TEST_F(ViewTextTest, SelectAllOnlyWhenEditableAndNotAlreadyAll)
{
    CountingEdit view("ab\ncd", true, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    EXPECT_TRUE(press(view, ctrl('A')));
    EXPECT_TRUE(view.isSelecting());
    EXPECT_EQ(0u, view.getAnchorLine());
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(2u, view.getCursorColumn());
    char* text = view.getSelectedText();
    EXPECT_STREQ("ab\ncd", text);
    free(text);
    view.draw();
    view.contentDrawn = 0;
    EXPECT_TRUE(press(view, ctrl('A')));
    EXPECT_EQ(0, view.contentDrawn);

    CountingEdit readOnly("ab\ncd", false, zoneOf(1, 1, 20, 6));
    readOnly.takeFocus(kFocusThisOnly);
    EXPECT_TRUE(press(readOnly, ctrl('A')));
    EXPECT_FALSE(readOnly.isSelecting());
    EXPECT_FALSE(press(readOnly, kKeyRight, kModifierShift) && readOnly.isSelecting());
}

TEST_F(ViewTextTest, TextRangeTakesInnerLineEndsAndClampsColumns)
{
    CountingEdit view("abc\r\ndef\nghi", true, zoneOf(1, 1, 20, 6));
    static const struct { uint64_t sl; uint32_t sc; uint64_t el; uint32_t ec; const char* text; } cases[] = {
        { 0, 1, 0, 3, "bc" },
        { 0, 1, 2, 1, "bc\r\ndef\ng" },
        { 0, 9, 1, 9, "def\n" },        // start clamped to the line with its end
        { 1, 0, 0, 0, "" },             // end before start
        { 2, 1, 7, 0, "hi" },           // a missing line ends the range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char* text = view.getTextRange(c.sl, c.sc, c.el, c.ec);
        EXPECT_STREQ(c.text, text);
        free(text);
    }
}

TEST_F(ViewTextTest, CopyPutsTheSelectionOnTheClipboardOrRings)
{
    // A text put there first, since a system clipboard keeps what another
    // test program left on it: a copy with nothing selected leaves it.
    setClipboard("kept");
    CountingEdit view("hello world", true, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    view.copySelection();
    ASSERT_TRUE(clipboardHasText());
    EXPECT_STREQ("kept", clipboard.content);
    press(view, kKeyEnd, kModifierShift);
    view.copySelection();
    ASSERT_TRUE(clipboardHasText());
    EXPECT_STREQ("hello world", clipboard.content);
    clearClipboard();
}

TEST_F(ViewTextTest, SearchFindsPlainSubstringsLineByLine)
{
    CountingEdit view("first\nxABc and abc\nnone\nabc", true, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    ASSERT_TRUE(view.findText("abc", true, true, nullptr));
    EXPECT_TRUE(view.isSelecting());
    EXPECT_EQ(1u, view.getAnchorLine());
    EXPECT_EQ(1u, view.getAnchorColumn());
    EXPECT_EQ(4u, view.getCursorColumn());
    char* text = view.getSelectedText();
    EXPECT_STREQ("ABc", text);
    free(text);
    // From the cursor: the next one on the line, then on a later line.
    ASSERT_TRUE(view.findText("abc", true, false, nullptr));
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(9u, view.getAnchorColumn());
    ASSERT_TRUE(view.findText("abc", true, false, nullptr));
    EXPECT_EQ(3u, view.getCursorLine());
    EXPECT_FALSE(view.findText("abc", true, false, nullptr));
    // Case kept: only the lower-case ones.
    ASSERT_TRUE(view.findText("abc", false, true, nullptr));
    EXPECT_EQ(9u, view.getAnchorColumn());
    EXPECT_FALSE(view.findText("", false, true, nullptr));
    EXPECT_FALSE(view.findText(nullptr, false, true, nullptr));
    EXPECT_FALSE(view.findText("first\nxABc", false, true, nullptr));   // never across lines
}

TEST_F(ViewTextTest, SearchOnAReadOnlyViewMovesTheCursorWithoutSelecting)
{
    CountingEdit view("one\ntwo two", false, zoneOf(1, 1, 20, 6));
    ASSERT_TRUE(view.findText("two", false, true, nullptr));
    EXPECT_FALSE(view.isSelecting());
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(3u, view.getCursorColumn());
    ASSERT_TRUE(view.findText("two", false, false, nullptr));
    EXPECT_EQ(7u, view.getCursorColumn());
}

TEST_F(ViewTextTest, EscapeBetweenLinesCancelsTheSearch)
{
    std::string text = numberedLines(30) + "needle";
    CountingEdit view(text.c_str(), true, zoneOf(1, 1, 20, 6));
    input_.add("\x1b");
    bool cancelled = false;
    EXPECT_FALSE(view.findText("needle", false, true, &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(0u, view.getCursorLine());
    // Another key read between lines is dropped and the search goes on.
    input_.add("x");
    EXPECT_TRUE(view.findText("needle", false, true, &cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(30u, view.getCursorLine());
}

TEST_F(ViewTextTest, HeldDragOnTheLastRowScrollsALinePerEventWithAPause)
{
    std::string text = numberedLines(30);
    CountingEdit view(text.c_str(), true, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    view.draw();
    CountingEdit::T_MouseDrag drag = { 0, 0 };
    // From line 0 down to the last shown row: inside the view, no pause.
    Evenement press1 = mouseEvent(kMouseButtonLeft, 3, 5);
    view.followMouse(&press1, &drag);
    EXPECT_EQ(4u, view.getCursorLine());
    EXPECT_EQ(0, clock_.pauses);
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        Evenement held = mouseEvent(kMouseButtonLeft, 3, 5);
        view.followMouse(&held, &drag);
        EXPECT_EQ(4u + (uint64_t)step, view.getCursorLine());
        EXPECT_EQ((uint64_t)step, view.firstShownLine());
        EXPECT_EQ(step * (int)kMouseRepeatPauseMilliseconds, clock_.pauses);
    }
    // The press placed the anchor; the drag selected from there.
    EXPECT_TRUE(view.isSelecting());
    EXPECT_EQ(4u, view.getAnchorLine());
}

TEST_F(ViewTextTest, ClickThatEndsWhereItStartedLeavesNoSelection)
{
    CountingEdit view("abcdef\nghij", true, zoneOf(1, 1, 20, 6));
    view.takeFocus(kFocusThisOnly);
    view.draw();
    Evenement click = mouseEvent(kMouseButtonLeft, 4, 2);
    view.handleEvent(&click);
    EXPECT_EQ(Evenement::kNone, click.kind);
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(3u, view.getCursorColumn());
    EXPECT_FALSE(view.isSelecting());
    // Shift and a click: the selection runs from the former cursor.
    Evenement shifted = mouseEvent(kMouseButtonLeft, 2, 1);
    shifted.modifiers = kModifierShift;
    view.handleEvent(&shifted);
    EXPECT_TRUE(view.isSelecting());
    char* text = view.getSelectedText();
    EXPECT_STREQ("bcdef\nghi", text);
    free(text);
}

}  // namespace
