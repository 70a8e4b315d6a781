// The dialogs built on lists and on the editor: the list dialog's current
// item, the entry line that follows its list of proposed values, and the
// text dialog with its optional check box.
#include <string>

#include "foundation/StringArray.h"
#include "support/ToolkitScreen.h"
#include "tui/editor/FullEdit.h"
#include "tui/widgets/FenetreLigneAvecListe.h"
#include "tui/widgets/FenetreListe.h"
#include "tui/editor/FenetreTexte.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/SimpleListe.h"

namespace {

class DialogListsTest : public ToolkitScreenTest
{
protected:
    // Copies each literal into a new StringArray in the given order; an empty list gives an empty
    // array.
    static StringArray texts(std::initializer_list<const char*> list)
    {
        StringArray array;
        for (const char* text : list)
            array.add(text);
        return array;
    }
    // Returns the event after the window handled it, so a test can read whether it was consumed
    // (kind kNone) or turned into a command.
    static Evenement press(ObjetEcran& window, int32_t key)
    {
        Evenement event = keyEvent(key);
        window.handleEvent(&event);
        return event;
    }
};

TEST_F(DialogListsTest, ListDialogGivesTheCurrentItemOrNothingWhenEmpty)
{
    StringArray none;
    // A dialog over an empty list has no current item, index -1 and null text, until the first
    // added item becomes current.
    FenetreListe empty("Choose", nullptr, none, kMaskOk, 0, nullptr, nullptr, getScreenZone());
    EXPECT_EQ(-1, empty.getSelectedIndex());
    EXPECT_EQ(nullptr, empty.getSelectedText());
    empty.addItem("late");
    EXPECT_EQ(0, empty.getSelectedIndex());
    EXPECT_STREQ("late", empty.getSelectedText());

    StringArray items = texts({ "alpha", "beta", "gamma" });
    // The leading 21 is the command the list issues on Enter, checked at the end of this test.
    FenetreListe choice(21, "Choose", "Pick one:", items, kMaskOk | kMaskCancel, 0, nullptr, nullptr,
                        getScreenZone());
    EXPECT_EQ(3u, choice.getChildCount());
    choice.setSelectedIndex(2);
    EXPECT_EQ(2, choice.getSelectedIndex());
    EXPECT_STREQ("gamma", choice.getSelectedText());
    // An index past the last item, 7 with three items, is ignored and the current item stays at 2.
    choice.setSelectedIndex(7);
    EXPECT_EQ(2, choice.getSelectedIndex());
    choice.addItem("delta");
    EXPECT_EQ(4u, choice.getList()->getItemCount());
    EXPECT_STREQ("delta", choice.getList()->getItem(3));

    // The list has the focus first and issues its command on Enter.
    choice.takeFocus(kFocusLastFocused);
    EXPECT_EQ(choice.getList(), choice.getFocusedLeaf());
    EXPECT_EQ(21, press(choice, kKeyEnter).getCommand());
}

TEST_F(DialogListsTest, LineFollowsTheProposedValuesAndChoosingActsAsEnter)
{
    StringArray items = texts({ "first", "second", "third" });
    // The second value is empty, so for that item the line shows the item's own text.
    StringArray values = texts({ "v1", "", "v3" });
    FenetreLigneAvecListe window("Value", "Give a value:", false, items, values, kMaskOk | kMaskCancel, 0,
                                 nullptr, nullptr, getScreenZone());
    // Binds command 3 to Enter, so choosing from the list is expected to issue it.
    window.setKeyCommand(3, kKeyEnter);
    // Text, line, label, list and the buttons.
    ASSERT_EQ(5u, window.getChildCount());
    Ligne* line = window.getLine();
    EXPECT_STREQ("v1", line->getText());

    window.draw();
    window.takeFocus(kFocusLastFocused);
    // Moves the focus to the list alone, so arrow keys move its current item and the line follows
    // each move.
    window.giveFocusToChild(window.getList(), kFocusThisOnly);
    ASSERT_TRUE(window.getList()->hasFocus());
    press(window, kKeyDown);
    EXPECT_STREQ("second", line->getText());     // no value: the item's text
    press(window, kKeyDown);
    EXPECT_STREQ("v3", line->getText());

    // Space does not start a search in the list.
    Evenement space = press(window, kKeySpace);
    EXPECT_EQ(Evenement::kNone, space.kind);
    EXPECT_EQ(2u, window.getList()->getCurrentIndex());

    press(window, kKeyUp);
    // Up goes back to "second"; Enter then gives the bound command 3, and the line keeps that
    // item's text because its value is empty.
    EXPECT_EQ(3, press(window, kKeyEnter).getCommand());
    EXPECT_STREQ("second", line->getText());

    // Without a binding of Enter, choosing only takes the value.
    window.setKeyCommand(0, kKeyEnter);
    press(window, kKeyUp);
    // With Enter unbound, Enter after moving up to "first" is consumed without a command, and the
    // line still takes the value "v1".
    Evenement chosen = press(window, kKeyEnter);
    EXPECT_EQ(Evenement::kNone, chosen.kind);
    EXPECT_STREQ("v1", line->getText());
}

TEST_F(DialogListsTest, LineDialogWithoutItemsHasNoList)
{
    StringArray none;
    // With no items and no values no list is built, leaving the dialog two children, and the line
    // starts empty.
    FenetreLigneAvecListe window("Value", nullptr, true, none, none, kMaskOk, 0, nullptr, nullptr, emptyZone());
    EXPECT_EQ(nullptr, window.getList());
    EXPECT_EQ(2u, window.getChildCount());
    EXPECT_STREQ("", window.getLine()->getText());
}

TEST_F(DialogListsTest, TextDialogHoldsTheContentAndTheOptionalCheckBox)
{
    FenetreTexte plain("Notes", nullptr, "one\ntwo", nullptr, false, kMaskOk, 0, nullptr, nullptr, emptyZone());
    EXPECT_FALSE(plain.isChecked());
    // The editor gives the content back unchanged, and the test releases the returned text with
    // free.
    char* text = plain.getEditor()->getText();
    EXPECT_STREQ("one\ntwo", text);
    free(text);
    EXPECT_TRUE(plain.getEditor()->areTabsRefused());

    // With a prompt and a box label "Keep it" asked checked, the box starts checked, the dialog
    // holds four children and the editor asks for 78 by 10 cells.
    FenetreTexte boxed("Notes", "Write:", nullptr, "Keep it", true, kMaskOk | kMaskCancel, 0, nullptr, nullptr,
                       emptyZone());
    EXPECT_TRUE(boxed.isChecked());
    EXPECT_EQ(78u, boxed.getEditor()->getPreferredWidth());
    EXPECT_EQ(10u, boxed.getEditor()->getPreferredHeight());
    EXPECT_EQ(4u, boxed.getChildCount());
}

}  // namespace
