// Lists of many choices: single, move, toggle and range selection from the
// keys and the mouse, Ctrl+A and Space, the selection kept in step with the
// items, and a placement that leaves the selection alone.
#include "tui/widgets/MultiListe.h"

#include "support/ListItems.h"
#include "tui/widgets/TypeAhead.h"

namespace {

// Tear-down clears the type-ahead before the base tear-down, after tests that select by typing a
// letter.
class MultiListeTest : public PacedToolkitScreenTest
{
protected:
    void TearDown() override
    {
        clearTypeAhead();
        PacedToolkitScreenTest::TearDown();
    }
    static void press(ObjetEcran& object, int32_t key, int32_t modifiers = 0)
    {
        // Every key sent through this helper must be taken by the list.
        EXPECT_EQ(Evenement::kNone, pressKey(object, key, modifiers));
    }
    static void click(ObjetEcran& object, int column, int line, int32_t modifiers = 0)
    {
        Evenement event = mouseEvent(kMouseButtonLeft, column, line);
        event.modifiers = modifiers;
        object.handleEvent(&event);
    }
    // The selected indexes as "0 1 2".
    static std::string selected(const MultiListe& list)
    {
        // Indexes are joined by single spaces, giving an empty string when nothing is selected.
        BasicArray<unsigned long, unsigned long const> indexes = list.getSelectedIndexes();
        std::string s;
        for (size_t i = 0; i < indexes.getSize(); ++i)
            s += (i == 0 ? "" : " ") + std::to_string(indexes[i]);
        return s;
    }
};

// The anchor stays at item 3 while the current item moves. Shift+Down gives 3 and 4, and Shift+Up
// shrinks back to 3. Two more give 1 to 3, and Shift+PageDown lands on 9, the last item, so the
// range becomes 3 to 9.
TEST_F(MultiListeTest, ShiftArrowsGrowAndShrinkARangeFromTheAnchor)
{
    StringArray items = numberedItems(10);
    MultiListe list(&items, zoneOf(1, 1, 20, 8), nullptr);
    list.takeFocus(kFocusThisOnly);
    EXPECT_EQ("0", selected(list));
    list.setCurrentItem(3);
    EXPECT_EQ("3", selected(list));
    press(list, kKeyDown, kModifierShift);
    EXPECT_EQ("3 4", selected(list));
    EXPECT_EQ(4u, list.getCurrentIndex());
    press(list, kKeyUp, kModifierShift);
    EXPECT_EQ("3", selected(list));
    press(list, kKeyUp, kModifierShift);
    press(list, kKeyUp, kModifierShift);
    EXPECT_EQ("1 2 3", selected(list));
    press(list, kKeyPageDown, kModifierShift);
    EXPECT_EQ("3 4 5 6 7 8 9", selected(list));
    EXPECT_EQ(9u, list.getCurrentIndex());
    // A plain key selects only the new current item.
    press(list, kKeyUp);
    EXPECT_EQ("8", selected(list));
}

TEST_F(MultiListeTest, CtrlMovesSpaceTogglesAndALetterSelectsOne)
{
    StringArray items = numberedItems(6);
    MultiListe list(&items, zoneOf(1, 1, 20, 8), nullptr);
    list.takeFocus(kFocusThisOnly);
    press(list, kKeyDown, kModifierCtrl);
    press(list, kKeyDown, kModifierCtrl);
    EXPECT_EQ(2u, list.getCurrentIndex());
    EXPECT_EQ("0", selected(list));
    press(list, kKeySpace);
    EXPECT_EQ("0 2", selected(list));
    EXPECT_EQ(2u, list.getCurrentIndex());
    press(list, kKeySpace);
    EXPECT_EQ("0", selected(list));
    press(list, kKeySpace);
    // Ctrl with the mouse toggles and moves.
    click(list, 2, 5, kModifierCtrl);
    EXPECT_EQ("0 2 4", selected(list));
    EXPECT_EQ(4u, list.getCurrentIndex());
    EXPECT_EQ(3u, list.getSelectedCount());
    // Typing selects the item found alone.
    press(list, 'i');
    EXPECT_EQ(5u, list.getCurrentIndex());
    EXPECT_EQ("5", selected(list));
    // A plain click likewise.
    click(list, 2, 2);
    EXPECT_EQ("1", selected(list));
}

TEST_F(MultiListeTest, CtrlASelectsAllAndLeavesTheLastCurrent)
{
    StringArray items = numberedItems(12);
    MultiListe list(&items, zoneOf(1, 1, 20, 8), nullptr);
    list.takeFocus(kFocusThisOnly);
    list.draw();
    list.setCurrentItem(4);
    press(list, kKeyCtrlA);
    EXPECT_EQ(12u, list.getSelectedCount());
    EXPECT_EQ(11u, list.getCurrentIndex());
    EXPECT_EQ(4u, list.firstShownLine());
    EXPECT_EQ("item 11", line(8).substr(0, 7));
    const CouleursEcran& scheme = CouleursEcran::defaults();
    EXPECT_EQ(asBackground(scheme.get(kColourListSelectedBackground)), backgroundAt(1, 1));
    // From the first item as well.
    list.setCurrentItem(0);
    EXPECT_EQ(1u, list.getSelectedCount());
    press(list, kKeyCtrlA);
    EXPECT_EQ(12u, list.getSelectedCount());
    list.hide();
}

TEST_F(MultiListeTest, ShiftAfterScatteredSelectionsDrawsTheClearedItemsPlain)
{
    StringArray items = numberedItems(6);
    MultiListe list(&items, zoneOf(1, 1, 20, 8), nullptr);
    list.takeFocus(kFocusThisOnly);
    list.draw();
    press(list, kKeyDown, kModifierCtrl);
    press(list, kKeyDown, kModifierCtrl);
    // Current and not selected: the bar's colour behind the plain text.
    const CouleursEcran& scheme = CouleursEcran::defaults();
    EXPECT_EQ((int)scheme.get(kColourListText), foregroundAt(1, 3));
    EXPECT_EQ(asBackground(scheme.get(kColourListBarFocused)), backgroundAt(1, 3));
    press(list, kKeySpace);
    EXPECT_EQ((int)scheme.get(kColourListSelectedText), foregroundAt(1, 3));
    EXPECT_EQ("0 2", selected(list));
    press(list, kKeyDown, kModifierShift);
    EXPECT_EQ("2 3", selected(list));
    EXPECT_EQ(asBackground(scheme.get(kColourListBackground)), backgroundAt(1, 1));
    EXPECT_EQ((int)scheme.get(kColourListText), foregroundAt(1, 1));
    EXPECT_EQ(asBackground(scheme.get(kColourListSelectedBackground)), backgroundAt(1, 3));
    list.hide();
}

// Inserting at 0 moves both the selection and the current item from 2 to 3; removing item 1 moves
// them back to 2. Index 9 is past the four items, so that insert and remove change nothing.
TEST_F(MultiListeTest, SelectionFollowsTheItems)
{
    StringArray items = numberedItems(4);
    MultiListe list(&items, zoneOf(1, 1, 20, 8), nullptr);
    list.setCurrentItem(2);
    list.insertItem(0, "new");
    EXPECT_EQ("3", selected(list));
    EXPECT_EQ(3u, list.getCurrentIndex());
    list.removeItem(1);
    EXPECT_EQ("2", selected(list));
    list.insertItem(9, "far");           // out of range: nothing
    list.removeItem(9);
    EXPECT_EQ(4u, list.getItemCount());
    EXPECT_TRUE(list.isSelected(2));
    EXPECT_FALSE(list.isSelected(9));

    // Index 17 is past the items and is dropped; the current item becomes 3, the highest kept.
    unsigned long wanted[] = { 1, 3, 17 };
    BasicArray<unsigned long, unsigned long const> indexes(3, wanted);
    list.setSelection(indexes);
    EXPECT_EQ("1 3", selected(list));
    EXPECT_EQ(3u, list.getCurrentIndex());

    const char* texts[] = { "x", "y", "z" };
    // New items reset the selection to the first item. No items leave it empty, and the state of
    // index 0 reads 0.
    list.setItems(3, texts);
    EXPECT_EQ("0", selected(list));
    list.setItems(0, nullptr);
    EXPECT_EQ("", selected(list));
    EXPECT_EQ(0, list.getItemState(0));
}

// A list placed again keeps its current item in view and inside the items,
// and its selection as it was, whatever mode the last event left pending.
TEST_F(MultiListeTest, PlacingAgainKeepsTheSelectionAndTheCurrentItem)
{
    // Space toggles off item 9, the only selection, leaving none and the toggle mode pending.
    // Placing the list in 4 lines keeps item 9 current, showing it from 9 - 4 + 1 = 6.
    StringArray items = numberedItems(10);
    MultiListe list(&items, zoneOf(1, 1, 20, 10), nullptr);
    list.takeFocus(kFocusThisOnly);
    list.setCurrentItem(9);
    press(list, kKeySpace);
    EXPECT_EQ("", selected(list));
    EXPECT_EQ(kSelectToggle, list.getPendingMode());
    list.placeVertically(1, 4);
    EXPECT_EQ(9u, list.getCurrentIndex());
    EXPECT_EQ("", selected(list));
    EXPECT_EQ(6u, list.firstShownLine());
    // The anchor is item 9, so two Shift+Up presses select 7 to 9. Placing the list again in 8
    // lines keeps both that range and item 7 as current.
    press(list, kKeyUp, kModifierShift);
    press(list, kKeyUp, kModifierShift);
    EXPECT_EQ("7 8 9", selected(list));
    list.placeVertically(1, 8);
    EXPECT_EQ("7 8 9", selected(list));
    EXPECT_EQ(7u, list.getCurrentIndex());
}

}  // namespace
