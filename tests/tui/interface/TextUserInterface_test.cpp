// The full-screen interface: its screen (title line, bottom line, the
// group of windows between them), windows shown in the area between the
// two lines and centred there.
#include "tui/interface/TextUserInterface.h"

#include <string>

#include "foundation/FoundationMessages.h"
#include "support/TextInterfaceScreen.h"
#include "tui/widgets/Dialogue.h"
#include "tui/widgets/Texte.h"

namespace {

// A dialog of one text, built where the interface builds its dialogs.
Dialogue* textDialog(TextUserInterface& ui, const char* title, const char* text)
{
    ObjetEcran* objects[] = { new Texte(text, emptyZone(), nullptr) };
    return new Dialogue(title, 1, objects, kMaskOk, 0, nullptr, kMaskOk, nullptr, ui.getScreenArea());
}

class TextUserInterfaceTest : public TextInterfaceScreenTest
{
protected:
    TextUserInterfaceTest(int columns = 80, int lines = 25, bool extended = false)
        : TextInterfaceScreenTest(columns, lines, extended)
    {
    }
    // The first line showing the text, or 0.
    int lineOf(const std::string& text)
    {
        for (int y = 1; y <= cells_.lines(); ++y)
            if (line(y).find(text) != std::string::npos)
                return y;
        return 0;
    }
    int columnOf(int y, const std::string& text) { return (int)line(y).find(text) + 1; }
};

// A terminal of 100 x 40 with an interface that follows its size.
class ExtendedTextUserInterfaceTest : public TextUserInterfaceTest
{
protected:
    ExtendedTextUserInterfaceTest() : TextUserInterfaceTest(100, 40, true) {}
};

// The same terminal with a plain interface, which keeps 80 x 25.
class PlainTextUserInterfaceTest : public TextUserInterfaceTest
{
protected:
    PlainTextUserInterfaceTest() : TextUserInterfaceTest(100, 40, false) {}
};

TEST_F(TextUserInterfaceTest, TitleLineHoldsTheBannerAndTheAddressFromColumn50)
{
    std::string top = line(1);
    std::string banner = programBanner();
    ASSERT_GE(top.size(), 50u);
    EXPECT_EQ(banner, top.substr(0, banner.size()));
    EXPECT_EQ(std::string(49 - banner.size(), ' '), top.substr(banner.size(), 49 - banner.size()));
    EXPECT_NE(' ', top[49]);
    EXPECT_EQ(kColourWhite + kColourBright, foregroundAt(1, 1));
    EXPECT_EQ(kColourBlack, backgroundAt(1, 1));
}

TEST_F(TextUserInterfaceTest, BottomLineHoldsTheNoticeAndTheAreaLiesBetween)
{
    EXPECT_NE("", line(25));
    for (int y = 2; y <= 24; ++y)
        EXPECT_EQ("", line(y)) << y;
    ZoneEcran area = ui_->getScreenArea();
    EXPECT_EQ(zoneOf(1, 1, 80, 23), area);
    EXPECT_EQ(kCursorHidden, getCursorShape());
}

TEST_F(TextUserInterfaceTest, ShownWindowIsCentredBetweenTheScreenLinesAndFocused)
{
    Dialogue* dialog = textDialog(*ui_, "Saving", "Reading the partition");
    ui_->showWindow(dialog);
    int titleLine = lineOf("Saving");
    int textLine = lineOf("Reading the partition");
    ASSERT_NE(0, titleLine);
    ASSERT_NE(0, textLine);
    ZoneEcran zone = dialog->getScreenZone();
    EXPECT_EQ(titleLine, zone.y1);
    // Centred in lines 2 to 24, halves rounded down.
    int height = zone.y2 - zone.y1 + 1;
    EXPECT_EQ(2 + (23 - height) / 2, zone.y1);
    int width = zone.x2 - zone.x1 + 1;
    EXPECT_EQ(1 + (80 - width) / 2, zone.x1);
    EXPECT_TRUE(dialog->hasFocus());
    EXPECT_EQ("Ok", focusedButton());
    EXPECT_EQ(programBanner(), line(1).substr(0, std::string(programBanner()).size()));
}

TEST_F(ExtendedTextUserInterfaceTest, ScreenFollowsTheTerminalAndDialogsCentreInLines2To39)
{
    EXPECT_EQ(zoneOf(1, 1, 100, 40), getScreenZone());
    EXPECT_EQ(zoneOf(1, 1, 100, 38), ui_->getScreenArea());
    EXPECT_NE("", line(40));
    Dialogue* dialog = textDialog(*ui_, "Saving", "Reading the partition");
    ui_->showWindow(dialog);
    ZoneEcran zone = dialog->getScreenZone();
    int height = zone.y2 - zone.y1 + 1;
    int width = zone.x2 - zone.x1 + 1;
    EXPECT_EQ(2 + (38 - height) / 2, zone.y1);
    EXPECT_EQ(1 + (100 - width) / 2, zone.x1);
}

TEST_F(PlainTextUserInterfaceTest, ScreenKeeps80By25OnALargerTerminal)
{
    EXPECT_EQ(zoneOf(1, 1, 80, 25), getScreenZone());
    EXPECT_EQ(zoneOf(1, 1, 80, 23), ui_->getScreenArea());
    EXPECT_NE("", line(25));
    EXPECT_EQ("", line(40));
}

}  // namespace
