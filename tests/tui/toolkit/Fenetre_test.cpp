// Windows: the cells they cover come back when hidden, the title line in
// the colours of the window's state, sizes of a window without a
// rectangle, the key table, the order in which a key is handled, and the
// modal loop.
#include "tui/toolkit/Fenetre.h"

#include "support/ToolkitScreen.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/InScreenGroupe.h"

namespace {

// Helpers read the memory cells straight off the 80 by 24 screen: a snapshot of every cell, a
// comparison of two snapshots, a striped backdrop to cover, and the default colour of a role to
// check cells against.
class FenetreTest : public ToolkitScreenTest
{
protected:
    // Every cell of the screen, to compare byte for byte.
    std::vector<MemoryCellWriter::T_Cell> snapshot()
    {
        // Row by row, so cell (x, y) sits at index (y - 1) * 80 + (x - 1).
        std::vector<MemoryCellWriter::T_Cell> all;
        for (int y = 1; y <= 24; ++y)
            for (int x = 1; x <= 80; ++x)
                all.push_back(cells_.cellAt(x, y));
        return all;
    }
    static bool same(const std::vector<MemoryCellWriter::T_Cell>& a,
                     const std::vector<MemoryCellWriter::T_Cell>& b)
    {
        // Only character, both colours, bold and symbol are compared, and snapshots of different
        // lengths never match.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].character != b[i].character || a[i].foreground != b[i].foreground ||
                a[i].background != b[i].background || a[i].bold != b[i].bold ||
                a[i].symbol != b[i].symbol)
                return false;
        return true;
    }
    void paintBackdrop()
    {
        for (int y = 1; y <= 24; ++y) {
            setColours(y % 2 != 0 ? kColourYellow + kColourBright : kColourGreen, y % 8);
            moveCursor(1, y);
            printScreen("%s", std::string(80, (char)('a' + y % 26)).c_str());
        }
    }
    // Colours are checked against the default table rather than fixed numbers, so the tests follow
    // whatever the defaults hold.
    uint32_t entry(T_ColourRole role) { return CouleursEcran::defaults().get(role); }
};

TEST_F(FenetreTest, HidingPutsBackEveryCellItCovered)
{
    paintBackdrop();
    std::vector<MemoryCellWriter::T_Cell> before = snapshot();
    Fenetre window("Title", new InFenetreGroupe(nullptr, emptyZone(), nullptr), zoneOf(5, 3, 24, 10),
                   nullptr);
    window.draw();
    EXPECT_FALSE(same(before, snapshot()));
    EXPECT_EQ((int)entry(kColourWindowBackground), backgroundAt(5, 4));
    EXPECT_EQ((int)entry(kColourWindowBackground), backgroundAt(24, 10));
    EXPECT_EQ(' ', (int)cells_.cellAt(24, 10).character);
    // Every cell under the rectangle must come back exactly, colours and bold included.
    window.hide();
    EXPECT_TRUE(same(before, snapshot()));

    // Drawn again after being hidden, it saves the place once more.
    window.draw();
    // A second draw and hide must restore the backdrop just as the first did.
    window.hide();
    EXPECT_TRUE(same(before, snapshot()));
}

TEST_F(FenetreTest, NeverDrawnWindowHidesToTheHiddenBackground)
{
    paintBackdrop();
    // No title and no content, and hide comes before any draw: nothing was saved, so the rectangle
    // is expected to be blanked in the hidden background.
    Fenetre window(nullptr, nullptr, zoneOf(10, 5, 19, 6), nullptr);
    window.hide();
    for (int y = 5; y <= 6; ++y)
        for (int x = 10; x <= 19; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(' ', (int)cells_.cellAt(x, y).character);
            EXPECT_EQ((int)entry(kColourHiddenBackground), backgroundAt(x, y));
        }
    EXPECT_EQ('f', (int)cells_.cellAt(9, 5).character);
    EXPECT_EQ('f', (int)cells_.cellAt(20, 5).character);

    // Placing the window anew drops what it had saved: hiding then clears.
    Fenetre moved(nullptr, nullptr, zoneOf(30, 5, 39, 6), nullptr);
    moved.draw();
    moved.hide();
    EXPECT_EQ('f', (int)cells_.cellAt(30, 5).character);
    moved.draw();
    // The same columns, 30 to 39, are placed again. That still drops the saved cells, so the next
    // hide blanks the cells instead of restoring them.
    moved.placeHorizontally(30, 10);
    moved.hide();
    EXPECT_EQ(' ', (int)cells_.cellAt(30, 5).character);
    EXPECT_EQ((int)entry(kColourHiddenBackground), backgroundAt(30, 5));
}

TEST_F(FenetreTest, NewZoneMovesAShownWindowAndUncoversItsFormerPlace)
{
    paintBackdrop();
    std::vector<MemoryCellWriter::T_Cell> before = snapshot();
    Fenetre window("Moved", nullptr, zoneOf(5, 3, 24, 10), nullptr);
    window.draw();
    window.setZone(zoneOf(41, 11, 60, 18));
    EXPECT_TRUE(window.isShown());
    EXPECT_EQ(zoneOf(41, 11, 60, 18), window.getZone());
    EXPECT_EQ('d', (int)cells_.cellAt(5, 3).character);
    EXPECT_EQ(' ', (int)cells_.cellAt(41, 12).character);
    window.hide();
    // Because the whole backdrop returns, the cells under the new place must also have been saved
    // when it moved.
    EXPECT_TRUE(same(before, snapshot()));
}

TEST_F(FenetreTest, RedrawLeavesAVisibleCursorWhereTheFocusedObjectPutIt)
{
    // A visible cursor shape lets the test check where redraw leaves the cursor. The shape is set
    // back to hidden at the end.
    setCursorShape(kCursorNormal);
    Fenetre window("Back", nullptr, zoneOf(30, 5, 49, 8), nullptr);
    moveCursor(3, 2);
    // The window was never drawn and has no content, so the cursor stays where moveCursor put it
    // at (3, 2), even though redraw still paints the body.
    window.redraw();
    int column;
    int line;
    getCursorPosition(&column, &line);
    EXPECT_EQ(3, column);
    EXPECT_EQ(2, line);
    EXPECT_EQ(' ', (int)cells_.cellAt(40, 6).character);
    EXPECT_EQ((int)entry(kColourWindowBackground), backgroundAt(40, 6));
    setCursorShape(kCursorHidden);
}

TEST_F(FenetreTest, TitleIsCentredInTheColoursOfTheWindowState)
{
    Fenetre window("Title", new InFenetreGroupe(nullptr, emptyZone(), nullptr), zoneOf(11, 2, 30, 6),
                   nullptr);
    // The window spans columns 11 to 30, which is 20 wide. The 5-letter title starts at 11 + 7 =
    // 18, so 10 columns outside plus 7 inside make 17 spaces. (18, 2) is the title's first letter.
    window.draw();
    // (20 - 5) / 2 = 7 cells before the title.
    EXPECT_EQ(std::string(17, ' ') + "Title", line(2));
    EXPECT_EQ((int)entry(kColourTitleBackground), backgroundAt(11, 2));
    EXPECT_EQ((int)entry(kColourTitleUnfocusedText), foregroundAt(18, 2));

    // With the focus, the title letters take the window text colour, while the title background
    // still runs to column 30.
    window.takeFocus(kFocusLastFocused);
    EXPECT_EQ((int)entry(kColourWindowText), foregroundAt(18, 2));
    EXPECT_EQ((int)entry(kColourTitleBackground), backgroundAt(30, 2));

    // Disabled with the focus: the disabled title is the one that stays.
    window.disable();
    // Disabling drops the focus. The title background switches to the disabled colour, while the
    // letters keep the focused colour.
    EXPECT_FALSE(window.hasFocus());
    EXPECT_EQ((int)entry(kColourTitleDisabledBackground), backgroundAt(18, 2));
    EXPECT_EQ((int)entry(kColourWindowText), foregroundAt(18, 2));

    // Enabling does not bring the focus back, so the unfocused title colours return.
    window.enable();
    EXPECT_EQ((int)entry(kColourTitleBackground), backgroundAt(18, 2));
    EXPECT_EQ((int)entry(kColourTitleUnfocusedText), foregroundAt(18, 2));

    // A title wider than the window starts at its first cell, cut.
    Fenetre narrow("A long title", nullptr, zoneOf(1, 10, 6, 11), nullptr);
    // The window is 6 columns wide and the title 12 letters long, so only the first 6 letters
    // show, from column 1.
    narrow.draw();
    EXPECT_EQ("A long", line(10));
}

TEST_F(FenetreTest, WindowWithoutRectangleIsSizedByTitleAndContentAndCentred)
{
    Fenetre window("Seven77", nullptr, emptyZone(), nullptr);
    // A title of 7 letters gives a minimum width of 7, and the test expects a preferred width two
    // more than that.
    EXPECT_EQ(7u, window.getMinWidth());
    EXPECT_EQ(9u, window.getPreferredWidth());
    EXPECT_EQ(kWeightNormal, window.getHorizontalWeight());
    EXPECT_EQ(kFlagCentreHorizontally | kFlagCentreVertically,
              window.getFlags() & (kFlagCentreHorizontally | kFlagCentreVertically |
                                   kFlagAlignRight | kFlagAlignBottom));

    // The content is 30 by 5 with a margin of 1 on each side. That makes a width of 30 + 1 + 1 =
    // 32 and a height of 1 title line + 1 + 5 + 1 = 8.
    ObjetEcran* content = new ObjetEcran(zoneOf(1, 1, 30, 5), nullptr);
    content->setMargins(1, 1, 1, 1);
    Fenetre sized("Seven77", content, emptyZone(), nullptr);
    EXPECT_EQ(32u, sized.getMinWidth());
    EXPECT_EQ(32u, sized.getPreferredWidth());
    EXPECT_EQ(8u, sized.getPreferredHeight());    // title, margins and content
    EXPECT_EQ(8u, sized.getMaxHeight());

    // Placed, the content sits below the title within its margins.
    sized.placeHorizontally(1, 32);
    sized.placeVertically(1, 8);
    EXPECT_EQ(zoneOf(2, 3, 31, 7), content->getZone());
}

TEST_F(FenetreTest, KeyTableHoldsOneCommandPerKey)
{
    Fenetre window("Keys", nullptr, emptyZone(), nullptr);
    int32_t command = 0;
    // Command 0 on a key not in the table adds nothing.
    window.setKeyCommand(0, kKeyEscape);
    EXPECT_FALSE(window.findKeyCommand(kKeyEscape, &command));
    window.setKeyCommand(4, kKeyEscape);
    window.setKeyCommand(3, kKeyEnter);
    ASSERT_TRUE(window.findKeyCommand(kKeyEscape, &command));
    EXPECT_EQ(4, command);
    // A second command for Escape replaces the first. Setting 0 afterwards removes Escape and
    // leaves Enter's 3 in place.
    window.setKeyCommand(7, kKeyEscape);
    ASSERT_TRUE(window.findKeyCommand(kKeyEscape, &command));
    EXPECT_EQ(7, command);
    window.setKeyCommand(0, kKeyEscape);
    EXPECT_FALSE(window.findKeyCommand(kKeyEscape, &command));
    ASSERT_TRUE(window.findKeyCommand(kKeyEnter, &command));
    EXPECT_EQ(3, command);
}

TEST_F(FenetreTest, ContentSeesKeysBeforeTheTable)
{
    InFenetreGroupe* group = new InFenetreGroupe(nullptr, emptyZone(), nullptr);
    KeyCatcher* catcher = new KeyCatcher('a');
    group->addChild(catcher);
    Fenetre window("Order", group, emptyZone(), nullptr);
    // The table maps 'a' to 5, but the focused catcher takes 'a' first. The event is then cleared,
    // and the table never turns it into a command.
    window.setKeyCommand(5, 'a');
    window.setKeyCommand(6, 'b');
    // Focusing the catcher must also leave its window focused, which the assert checks.
    catcher->takeFocus(kFocusLastFocused);
    ASSERT_TRUE(window.hasFocus());

    Evenement a = keyEvent('a');
    window.handleEvent(&a);
    EXPECT_EQ(Evenement::kNone, a.kind);
    EXPECT_EQ(1, catcher->keysCaught);

    // The catcher sees 'b' but does not take it, so the table turns it into command 6.
    Evenement b = keyEvent('b');
    window.handleEvent(&b);
    EXPECT_EQ(Evenement::kCommand, b.kind);
    EXPECT_EQ(6, b.getCommand());

    // 'c' is in neither the catcher nor the table and comes back as the same key. The catcher has
    // seen all three keys.
    Evenement c = keyEvent('c');
    window.handleEvent(&c);
    EXPECT_EQ('c', c.getKey());
    EXPECT_EQ(3, catcher->keysSeen);
}

TEST_F(FenetreTest, FocusKeysWrapRoundTheWindow)
{
    InFenetreGroupe* group = new InFenetreGroupe(nullptr, emptyZone(), nullptr);
    ObjetEcran* first = new ObjetEcran(emptyZone(), nullptr);
    ObjetEcran* second = new ObjetEcran(emptyZone(), nullptr);
    ObjetEcran* disabled = new ObjetEcran(emptyZone(), nullptr);
    group->addChild(first);
    group->addChild(second);
    group->addChild(disabled);
    // The disabled last child is skipped, so 'second' counts as the last enabled child when the
    // focus wraps.
    disabled->disable();
    Fenetre window("Focus", group, emptyZone(), nullptr);
    second->takeFocus(kFocusLastFocused);

    // Tab, Down and Right move forward; Up, Shift+Tab and Left move back. Starting from 'second',
    // each step wraps between the two enabled children and must consume the key.
    static const struct { int32_t key; ObjetEcran** focused; } steps[] = {
        { kKeyTab, &first },          // from the last enabled one round to the first
        { kKeyDown, &second },
        { kKeyRight, &first },
        { kKeyUp, &second },           // from the first back round to the last enabled
        { kKeyShiftTab, &first },
        { kKeyLeft, &second },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        Evenement event = keyEvent(step.key);
        window.handleEvent(&event);
        EXPECT_EQ(Evenement::kNone, event.kind);
        EXPECT_EQ(*step.focused, window.getFocusedLeaf());
    }
}

TEST_F(FenetreTest, ModalLoopGivesTheFocusBackThroughTheParentAndEndsOnACommand)
{
    // 'one' holds the focus when the loop starts on 'two'. The input 'x' is not handled, and Enter
    // maps to command 3. The loop returns that command and leaves 'two' as the screen's focused
    // leaf, with 'one' no longer focused.
    InScreenGroupe screen(nullptr, emptyZone(), nullptr);
    Fenetre* one = new Fenetre("One", nullptr, zoneOf(1, 1, 20, 5), nullptr);
    Fenetre* two = new Fenetre("Two", nullptr, zoneOf(30, 1, 50, 5), nullptr);
    screen.addChild(one);
    screen.addChild(two);
    two->setKeyCommand(3, kKeyEnter);
    one->takeFocus(kFocusLastFocused);
    ASSERT_FALSE(two->hasFocus());

    input_.add("x\r");
    EXPECT_EQ(3, two->runModal());
    EXPECT_TRUE(two->hasFocus());
    EXPECT_FALSE(one->hasFocus());
    EXPECT_EQ(two, screen.getFocusedLeaf());
}

}  // namespace
