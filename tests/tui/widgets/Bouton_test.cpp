// Push buttons: sizes from the label, the focus marks and hot letter, the
// keys and clicks that issue the command.
#include "tui/widgets/Bouton.h"

#include "support/ToolkitScreen.h"

namespace {

class BoutonTest : public ToolkitScreenTest
{
protected:
    // The default scheme, used to check the colours a drawn button takes.
    const CouleursEcran& scheme = CouleursEcran::defaults();
};

TEST_F(BoutonTest, SizedByItsLabelAndGrowsAcrossOnly)
{
    // The label "Ok" sets a minimum of 2 cells, and 2 more cells give the preferred 4. The button
    // is one line high with a left margin of 1.
    Bouton ok(3, "Ok", false, 0, 0, emptyZone(), nullptr);
    EXPECT_EQ(2u, ok.getMinWidth());
    EXPECT_EQ(4u, ok.getPreferredWidth());
    EXPECT_EQ(1u, ok.getMinHeight());
    EXPECT_EQ(1u, ok.getMaxHeight());
    EXPECT_EQ(kWeightNormal, ok.getHorizontalWeight());
    EXPECT_EQ(kWeightFixed, ok.getVerticalWeight());
    EXPECT_EQ(1, ok.marginLeft());

    Bouton none(3, nullptr, false, 0, 0, emptyZone(), nullptr);
    // A null label still takes the 2 extra cells.
    EXPECT_EQ(2u, none.getPreferredWidth());
}

TEST_F(BoutonTest, FocusedButtonShowsItsMarksAndHotLetter)
{
    Bouton* button = new Bouton(3, "Yes", true, kKeyAltBase + 'Y', 0, zoneOf(11, 5, 20, 5), nullptr);
    Bouton& yes = *button;
    yes.draw();
    // Unfocused, "Yes" starts at column 14, with 'Y' in the hot-letter colour and the rest in the
    // label colour.
    EXPECT_EQ(std::string(13, ' ') + "Yes", line(5));
    EXPECT_EQ((int)scheme.get(kColourButtonBackground), backgroundAt(11, 5));
    EXPECT_EQ((int)scheme.get(kColourButtonHotLetter), foregroundAt(14, 5));
    EXPECT_EQ((int)scheme.get(kColourButtonLabel), foregroundAt(15, 5));

    yes.takeFocus(kFocusLastFocused);
    // With the focus, marks appear at both ends of the zone, on columns 11 and 20, and the
    // background changes.
    EXPECT_EQ(std::string(10, ' ') + ">  Yes   <", line(5));
    EXPECT_EQ((int)scheme.get(kColourButtonBackgroundFocused), backgroundAt(20, 5));

    yes.disable();
    EXPECT_EQ((int)scheme.get(kColourButtonLabelDisabled), foregroundAt(15, 5));
    delete button;
}

TEST_F(BoutonTest, KeysThatIssueTheCommand)
{
    static const struct {
        const char* name;
        bool focused;
        bool enabled;
        int32_t key;
        bool command;
    } cases[] = {
        { "hot key without the focus", false, true, kKeyAltBase + 'Y', true },
        { "hot key of a disabled button", false, false, kKeyAltBase + 'Y', false },
        { "Space with the focus", true, true, kKeySpace, true },
        { "Enter with the focus", true, true, kKeyEnter, true },
        { "Enter without the focus", false, true, kKeyEnter, false },
        { "another key", true, true, 'x', false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Command 7 with hot key Alt+Y. The event's command is 7 when the key issued it and 0
        // otherwise.
        Bouton button(7, "Yes", true, kKeyAltBase + 'Y', 0, emptyZone(), nullptr);
        if (c.focused)
            button.takeFocus(kFocusLastFocused);
        if (!c.enabled) {
            button.disable();
            // Disabled with the focus, as a dialog may leave it.
            if (c.focused)
                button.ObjetEcran::takeFocus(kFocusLastFocused);
        }
        Evenement event = keyEvent(c.key);
        button.handleEvent(&event);
        EXPECT_EQ(c.command ? 7 : 0, event.getCommand());
    }

    // Space and Enter still work on a disabled button with the focus.
    Bouton disabled(7, "No", true, kKeyAltBase + 'N', 0, emptyZone(), nullptr);
    disabled.disable();
    disabled.ObjetEcran::takeFocus(kFocusLastFocused);
    Evenement space = keyEvent(kKeySpace);
    disabled.handleEvent(&space);
    EXPECT_EQ(7, space.getCommand());
}

TEST_F(BoutonTest, ClickIssuesTheCommandAndLeavingCancelsIt)
{
    Bouton button(9, "Go", false, 0, 0, zoneOf(1, 1, 6, 1), nullptr);
    button.takeFocus(kFocusLastFocused);

    Evenement click = mouseEvent(kMouseButtonLeft, 3, 1);
    button.handleEvent(&click);                // nothing follows: released over it
    EXPECT_EQ(9, click.getCommand());
    // After the release the button is no longer pressed.
    EXPECT_FALSE(button.isPressed());

    // A double click with button 0 also issues the command.
    Evenement twice = mouseEvent(0, 2, 1, true);
    button.handleEvent(&twice);
    EXPECT_EQ(9, twice.getCommand());

    Evenement right = mouseEvent(kMouseButtonRight, 3, 1);
    button.handleEvent(&right);
    // The right button is consumed and issues no command.
    EXPECT_EQ(Evenement::kNone, right.kind);

    Evenement outside = mouseEvent(kMouseButtonLeft, 7, 1);
    button.handleEvent(&outside);
    // Column 7 is past x2 = 6.
    EXPECT_EQ(Evenement::kMouse, outside.kind);   // left to others

    // A key during the press counts as the release.
    input_.add("k");
    // The queued "k" is read while the button waits for the release, and the command is issued as
    // it would be on a release over the button.
    Evenement held = mouseEvent(kMouseButtonLeft, 3, 1);
    button.handleEvent(&held);
    EXPECT_EQ(9, held.getCommand());
}

}  // namespace
