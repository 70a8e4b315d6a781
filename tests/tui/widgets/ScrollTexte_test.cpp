// The scrolling text: sizes of a selectable and of a fixed one, scrolling
// with the keys, its colours, and a new text that starts at the top.
#include "tui/widgets/ScrollTexte.h"

#include "support/ToolkitScreen.h"

namespace {

class ScrollTexteTest : public PacedToolkitScreenTest
{
};

const char kTwelveLines[] =
    "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\n"
    "line 7\nline 8\nline 9\nline 10\nline 11 is longer than the view\nline 12\n";

TEST_F(ScrollTexteTest, SizesOfSelectableAndFixedTexts)
{
    static const struct {
        const char* text;
        bool selectable;
        uint32_t minWidth, preferredWidth, minHeight, preferredHeight;
        uint8_t weight;
    } cases[] = {
        { "a\nabc\n", true, 4, 4, 4, 3, kWeightNormal },
        { "", true, 4, 0, 4, 0, kWeightNormal },     // no text: the minimum only
        { "a\nabc\n", false, 3, 3, 2, 2, kWeightFixed },
        { "", false, 0, 0, 0, 0, kWeightFixed },
    };
    // A selectable text adds one column and one line to its text's size, so "a\nabc\n" prefers 4 x
    // 3 rather than 3 x 2, and its minimum is 4 x 4 even with no text. A fixed text is exactly its
    // size and has fixed weight.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << (c.selectable ? " selectable" : ""));
        ScrollTexte text(c.text, c.selectable, emptyZone(), nullptr);
        EXPECT_EQ(c.minWidth, text.getMinWidth());
        EXPECT_EQ(c.preferredWidth, text.getPreferredWidth());
        EXPECT_EQ(c.minHeight, text.getMinHeight());
        EXPECT_EQ(c.preferredHeight, text.getPreferredHeight());
        EXPECT_EQ(c.weight, text.getHorizontalWeight());
        EXPECT_EQ(c.selectable, text.isEnabled());
    }
}

TEST_F(ScrollTexteTest, FixedTextNeverScrollsNorShowsBars)
{
    ScrollTexte text(kTwelveLines, false, zoneOf(1, 1, 10, 5), nullptr);
    text.draw();
    EXPECT_FALSE(text.isVerticalBarShown());
    EXPECT_FALSE(text.isHorizontalBarShown());
    EXPECT_EQ("line 1", line(1));
    EXPECT_EQ("line 5", line(5));
    // Even with the focus, Page Down leaves a fixed text where it was.
    text.takeFocus(kFocusThisOnly);
    Evenement down = keyEvent(kKeyPageDown);
    text.handleEvent(&down);
    EXPECT_EQ("line 1", line(1));
}

TEST_F(ScrollTexteTest, SelectableTextScrollsWithItsBars)
{
    // 12 x 6 with both bars leaves 5 lines of 11 columns, so Page Down moves the first line by
    // those 5, from 0 to 5.
    ScrollTexte text(kTwelveLines, true, zoneOf(1, 1, 12, 6), nullptr);
    text.takeFocus(kFocusThisOnly);
    text.draw();
    EXPECT_TRUE(text.isVerticalBarShown());
    EXPECT_TRUE(text.isHorizontalBarShown());
    EXPECT_EQ("line 1", line(1).substr(0, 6));
    // The vertical bar's thumb is in its second cell at the top and leaves it after Page Down.
    EXPECT_EQ('#', (char)cells_.cellAt(12, 2).character);
    const CouleursEcran& scheme = CouleursEcran::defaults();
    EXPECT_EQ((int)scheme.get(kColourStaticText), foregroundAt(1, 1));
    EXPECT_EQ((int)scheme.get(kColourStaticBackground), backgroundAt(11, 1));

    Evenement down = keyEvent(kKeyPageDown);
    text.handleEvent(&down);
    EXPECT_EQ(5u, text.firstShownLine());
    EXPECT_EQ("line 6", line(1).substr(0, 6));
    EXPECT_EQ(' ', (char)cells_.cellAt(12, 2).character);
    EXPECT_EQ("line 10", line(5).substr(0, 7));
    Evenement lineDown = keyEvent(kKeyDown);
    text.handleEvent(&lineDown);
    EXPECT_EQ("line 11 is ", line(5).substr(0, 11));

    Evenement right = keyEvent(kKeyRight);
    text.handleEvent(&right);
    // Right moves one column, and the shorter lines are padded with spaces to the view's width,
    // unlike printShownPart.
    EXPECT_EQ("ine 11 is l", line(5).substr(0, 11));
    EXPECT_EQ("ine 7      ", line(1).substr(0, 11));    // padded to the view

    // A new text goes back to the top and the first column.
    text.setText("short\n");
    EXPECT_EQ(0u, text.firstShownLine());
    EXPECT_EQ(0u, text.firstShownColumn());
    // "short" fits, so both bars go, and row 6, where the horizontal bar was, is left blank.
    EXPECT_FALSE(text.isVerticalBarShown());
    EXPECT_EQ("short", line(1));
    EXPECT_EQ("", line(6));

    // The same size: only the content is drawn again.
    text.setText("other\n");
    EXPECT_EQ("other", line(1));

    text.disable();
    EXPECT_FALSE(text.isEnabled());
    // Disabling switches the text to its disabled colour on the same background.
    EXPECT_EQ((int)scheme.get(kColourStaticTextDisabled), foregroundAt(1, 1));
    EXPECT_EQ((int)scheme.get(kColourStaticBackground), backgroundAt(1, 1));
}

TEST_F(ScrollTexteTest, SettingTheHeldTextDoesNothing)
{
    ScrollTexte text("abc\n", true, zoneOf(1, 1, 10, 4), nullptr);
    text.draw();
    moveCursor(1, 1);
    printScreen("%s", "x");
    // Handing back the text it already holds leaves the screen untouched, so the 'x' written over
    // the first cell survives.
    text.setText(text.getText());
    EXPECT_EQ("xbc", line(1));
}

}  // namespace
