// Check boxes and radio groups: the shown marks, toggling, one checked box
// per group, groups built from labels and appended to others, and indices.
#include "tui/widgets/CaseACocher.h"

#include "support/ToolkitScreen.h"
#include "tui/toolkit/Groupe.h"

namespace {

class CaseACocherTest : public ToolkitScreenTest
{
protected:
    // Walks the chain through getNext from the given box to its null end, writing X for each
    // checked box and a dot for the others, so "X.." means only the first of three is checked; a
    // null head gives an empty string.
    static std::string states(CaseACocher* head)
    {
        std::string result;
        for (CaseACocher* box = head; box != nullptr; box = box->getNext())
            result += box->isChecked() ? 'X' : '.';
        return result;
    }
};

TEST_F(CaseACocherTest, CheckBoxTogglesWithSpaceAndShowsItsMark)
{
    // A box built with a null next box is a plain check box; its mark and label, "[ ] Verbose",
    // take the 11 cells of its minimum width, drawn from column 2, so column 1 of the line stays
    // blank.
    CaseACocher box("Verbose", false, nullptr, emptyZone(), nullptr);
    EXPECT_EQ(11u, box.getMinWidth());
    EXPECT_EQ(1u, box.getMaxHeight());
    box.placeHorizontally(2, 20);
    box.placeVertically(3, 1);
    box.draw();
    EXPECT_EQ(" [ ] Verbose", line(3));
    box.takeFocus(kFocusLastFocused);
    const CouleursEcran& scheme = CouleursEcran::defaults();
    // Placed over 20 columns from column 2, the box spans columns 2 to 21: after taking the focus
    // the text cell at column 2 takes the focused colour while the last cell, column 21, keeps the
    // box's background colour.
    EXPECT_EQ((int)scheme.get(kColourCheckBoxTextFocused), foregroundAt(2, 3));
    EXPECT_EQ((int)scheme.get(kColourCheckBoxBackground), backgroundAt(21, 3));

    Evenement space = keyEvent(kKeySpace);
    box.handleEvent(&space);
    // A handled key is consumed: its kind is set back to kNone.
    EXPECT_EQ(Evenement::kNone, space.kind);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(" [X] Verbose", line(3));
    space = keyEvent(kKeySpace);
    box.handleEvent(&space);
    EXPECT_FALSE(box.isChecked());

    Evenement click = mouseEvent(kMouseButtonLeft, 5, 3);
    box.handleEvent(&click);
    EXPECT_TRUE(box.isChecked());
}

TEST_F(CaseACocherTest, LinkingMakesARadioGroupWithOneCheckedBox)
{
    // Built from the tail so that each box links to the next, a -> b -> c; although b and c are
    // asked to be checked and a is not, the linked group ends with only its head checked.
    CaseACocher* third = new CaseACocher("c", true, nullptr, emptyZone(), nullptr);
    CaseACocher* second = new CaseACocher("b", true, third, emptyZone(), nullptr);
    CaseACocher* first = new CaseACocher("a", false, second, emptyZone(), nullptr);
    EXPECT_EQ("X..", states(first));
    // Once linked, even the last box, whose own next is null, counts as a radio button.
    EXPECT_TRUE(third->isRadioButton());

    // Space on a checked radio button changes nothing; a radio button
    // never loses the only check of its group.
    first->takeFocus(kFocusLastFocused);
    Evenement space = keyEvent(kKeySpace);
    first->handleEvent(&space);
    EXPECT_EQ("X..", states(first));
    first->uncheck();
    EXPECT_EQ("X..", states(first));

    // Checking any member clears every other member of the group.
    third->check();
    EXPECT_EQ("..X", states(first));
    second->check();
    EXPECT_EQ(".X.", states(first));

    Groupe group(nullptr, emptyZone(), nullptr);
    group.addChild(first);
    group.addChild(second);
    group.addChild(third);
    EXPECT_EQ(&group, third->getParent());
    first->placeHorizontally(1, 10);
    first->placeVertically(1, 1);
    first->draw();
    // Radio buttons draw round brackets and an O in place of "[ ]" and X; placed at column 1, the
    // line has no leading blank.
    EXPECT_EQ("( ) a", line(1));
    second->placeHorizontally(1, 10);
    second->placeVertically(2, 1);
    second->draw();
    EXPECT_EQ("(O) b", line(2));
}

}  // namespace
