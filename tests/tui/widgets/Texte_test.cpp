// The fixed text: its size from the text, what it shows of a text larger
// than its rectangle, its colours, and a new text.
#include "tui/widgets/Texte.h"

#include "support/ToolkitScreen.h"

namespace {

// Adds nothing to ToolkitScreenTest; the tests read what a drawn Texte left on the screen through
// its helpers zoneOf, line, foregroundAt and backgroundAt.
class TexteTest : public ToolkitScreenTest
{
};

TEST_F(TexteTest, SizedByItsTextAndFixed)
{
    // Width is the longest line and height the number of lines: a trailing newline adds no line
    // ("a\nbcd\n" and "a\nbcd" are both 3 x 2), "\n\n" still counts two empty lines, and a null
    // text sizes like an empty one.
    static const struct {
        const char* text;
        uint32_t width, height;
    } cases[] = {
        { "a\nbcd\n", 3, 2 },
        { "a\nbcd", 3, 2 },
        { "\n\n", 0, 2 },
        { "", 0, 0 },
        { nullptr, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        Texte text(c.text, emptyZone(), nullptr);
        EXPECT_EQ(c.width, text.getMinWidth());
        EXPECT_EQ(c.width, text.getPreferredWidth());
        EXPECT_EQ(c.width, text.getMaxWidth());
        EXPECT_EQ(c.height, text.getMinHeight());
        EXPECT_EQ(c.height, text.getMaxHeight());
        EXPECT_EQ(kWeightFixed, text.getHorizontalWeight());
        EXPECT_EQ(kWeightFixed, text.getVerticalWeight());
        EXPECT_FALSE(text.isEnabled());
    }
}

TEST_F(TexteTest, ShowsTheFirstLinesCutToItsRectangle)
{
    Texte text("first line\nsecond\nthird\nfourth", zoneOf(3, 2, 8, 4), nullptr);
    text.draw();
    EXPECT_EQ("  first", line(2));
    EXPECT_EQ("  second", line(3).substr(0, 8));
    EXPECT_EQ("  third", line(4));
    EXPECT_EQ("", line(5));
    const CouleursEcran& scheme = CouleursEcran::defaults();
    // The background is sampled at the bottom-right cell, past the end of the text, so the whole
    // rectangle is filled.
    EXPECT_EQ((int)scheme.get(kColourStaticText), foregroundAt(3, 2));
    EXPECT_EQ((int)scheme.get(kColourStaticBackground), backgroundAt(8, 4));

    // No draw follows: disable repaints the text in its disabled colours at once.
    text.disable();
    EXPECT_EQ((int)scheme.get(kColourStaticTextDisabled), foregroundAt(3, 2));
    EXPECT_EQ((int)scheme.get(kColourStaticBackgroundDisabled), backgroundAt(3, 2));

    // setText repaints at once, and the lines the old text used are cleared.
    text.setText("x");
    EXPECT_EQ("  x", line(2));
    EXPECT_EQ("", line(3));
    EXPECT_EQ(6u, text.getPreferredWidth());    // a new text keeps the size
}

TEST_F(TexteTest, SettingTheHeldTextDoesNothing)
{
    Texte text("same", zoneOf(1, 1, 10, 1), nullptr);
    text.draw();
    moveCursor(1, 1);
    printScreen("over");
    // getText hands back the held string itself, so nothing is repainted and the text printed over
    // the widget stays.
    text.setText(text.getText());
    EXPECT_EQ("over", line(1));
}

}  // namespace
