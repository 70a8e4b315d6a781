// Lists with one choice: sizes, keys, the shared type-ahead search and its
// clock, Enter and the clipboard, the focus of an empty list, item colours,
// the content width, and the mouse held at the edges of the items.
#include "tui/widgets/SimpleListe.h"

#include <cstring>

#include "support/ListItems.h"
#include "tui/screen/Clipboard.h"
#include "tui/toolkit/Groupe.h"
#include "tui/widgets/TypeAhead.h"

namespace {

// The pauses of held buttons counted, and a clock that the test moves.
class SteppedClock : public CountingClock
{
public:
    uint64_t milliseconds() override { return now; }
    uint64_t now = 5000;
};

class SimpleListeTest : public ToolkitScreenTest
{
protected:
    void SetUp() override
    {
        ToolkitScreenTest::SetUp();
        setPacingClock(&clock_);
        clearTypeAhead();
    }
    void TearDown() override
    {
        clearTypeAhead();
        setPacingClock(nullptr);
        ToolkitScreenTest::TearDown();
    }

    static int type(ObjetEcran& object, char c) { return pressKey(object, (unsigned char)c); }

    SteppedClock clock_;
};

TEST_F(SimpleListeTest, SizesFollowTheItemsWhenNotPlaced)
{
    StringArray three = itemsOf({ "ab", "abcdef", "abc" });
    SimpleListe list(&three, emptyZone(), nullptr);
    EXPECT_EQ(4u, list.getMinWidth());
    EXPECT_EQ(4u, list.getMinHeight());
    EXPECT_EQ(7u, list.getPreferredWidth());
    EXPECT_EQ(3u, list.getPreferredHeight());
    EXPECT_EQ(6u, list.getContentColumns());
    EXPECT_EQ(1u, list.marginBottom());
    EXPECT_EQ(1u, list.marginRight());
    EXPECT_EQ(0u, list.marginTop());
    EXPECT_EQ(kWeightNormal, list.getVerticalWeight());

    SimpleListe empty(nullptr, emptyZone(), nullptr);
    EXPECT_EQ(10u, empty.getPreferredWidth());
    EXPECT_EQ(20u, empty.getPreferredHeight());
    EXPECT_EQ(0u, empty.getItemCount());
}

TEST_F(SimpleListeTest, KeysMoveTheCurrentItemByLinesAndPages)
{
    StringArray thirty = numberedItems(30);
    SimpleListe list(&thirty, zoneOf(1, 1, 20, 10), nullptr);
    list.takeFocus(kFocusThisOnly);
    ASSERT_EQ(10u, list.shownLines());
    static const struct {
        size_t from;
        int32_t key;
        size_t to;
    } cases[] = {
        { 0, kKeyPageDown, 10 },
        { 19, kKeyPageDown, 29 },
        { 20, kKeyPageDown, 29 },     // fewer than a page left: the last
        { 15, kKeyPageUp, 5 },
        { 10, kKeyPageUp, 0 },        // within a page of the top: the first
        { 0, kKeyUp, 0 },
        { 5, kKeyUp, 4 },
        { 5, kKeyCtrlA + 20, 4 },     // Ctrl+U
        { 5, kKeyDown, 6 },
        { 5, kKeyCtrlA + 21, 6 },     // Ctrl+V
        { 29, kKeyDown, 29 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        list.setCurrentItem(c.from);
        EXPECT_EQ(Evenement::kNone, pressKey(list, c.key));
        EXPECT_EQ(c.to, list.getCurrentIndex());
        EXPECT_LE(list.firstShownLine(), c.to);
        EXPECT_GT(list.firstShownLine() + list.shownLines(), c.to);
    }

    // A list shorter than the view: Page Down goes to its last item.
    StringArray five = numberedItems(5);
    SimpleListe shortList(&five, zoneOf(1, 12, 20, 21), nullptr);
    shortList.takeFocus(kFocusThisOnly);
    pressKey(shortList, kKeyPageDown);
    EXPECT_EQ(4u, shortList.getCurrentIndex());

    // Without the focus nothing moves.
    list.loseFocus();
    list.setCurrentItem(3);
    EXPECT_EQ(Evenement::kKey, pressKey(list, kKeyDown));
    EXPECT_EQ(3u, list.getCurrentIndex());
}

TEST_F(SimpleListeTest, TypeAheadStepsThroughItemsAndStartsAgainAfterASecond)
{
    StringArray items = itemsOf({ "Beta", "Bravo", "Charlie" });
    SimpleListe list(&items, zoneOf(1, 1, 20, 5), nullptr);
    list.takeFocus(kFocusThisOnly);

    // A new search skips the current item.
    EXPECT_EQ(Evenement::kNone, type(list, 'b'));
    EXPECT_EQ(1u, list.getCurrentIndex());
    // "bb" matches nothing: the item stays and the key is taken.
    clock_.now += 10;
    EXPECT_EQ(Evenement::kNone, type(list, 'b'));
    EXPECT_STREQ("bb", typeAheadText());
    EXPECT_EQ(1u, list.getCurrentIndex());
    // After more than a second the search starts again, from Bravo.
    clock_.now += 1100;
    type(list, 'b');
    EXPECT_STREQ("b", typeAheadText());
    EXPECT_EQ(0u, list.getCurrentIndex());

    // 999 ms is not yet a pause; a longer text may match the current item.
    clock_.now += 999;
    type(list, 'E');
    EXPECT_STREQ("bE", typeAheadText());
    EXPECT_EQ(0u, list.getCurrentIndex());
    // Case is ignored; the search wraps round past the end.
    clock_.now += 1000;
    type(list, 'c');
    EXPECT_EQ(2u, list.getCurrentIndex());
    type(list, 'H');
    EXPECT_EQ(2u, list.getCurrentIndex());
    // Any other event ends the search.
    pressKey(list, kKeyUp);
    EXPECT_EQ(0u, typeAheadLength());
    EXPECT_EQ(1u, list.getCurrentIndex());
    type(list, 'c');
    EXPECT_EQ(2u, list.getCurrentIndex());
}

TEST_F(SimpleListeTest, TypeAheadKeepsAtMost127Characters)
{
    std::string a127(127, 'a');
    StringArray items = itemsOf({ "zzz", (a127 + "b").c_str(), (a127 + "c").c_str() });
    SimpleListe list(&items, zoneOf(1, 1, 20, 5), nullptr);
    list.takeFocus(kFocusThisOnly);
    for (int i = 0; i < 127; ++i)
        type(list, 'a');
    EXPECT_EQ(1u, list.getCurrentIndex());
    EXPECT_EQ(127u, typeAheadLength());
    // The 128th is dropped: the search still runs, on the 127 kept.
    EXPECT_EQ(Evenement::kNone, type(list, 'c'));
    EXPECT_EQ(127u, typeAheadLength());
    EXPECT_EQ(a127, std::string(typeAheadText()));
    EXPECT_EQ(1u, list.getCurrentIndex());
}

TEST_F(SimpleListeTest, EnterIssuesTheCommandOnlyWhenTheListHasOne)
{
    StringArray items = itemsOf({ "one", "two" });
    SimpleListe plain(&items, zoneOf(1, 1, 20, 5), nullptr);
    plain.takeFocus(kFocusThisOnly);
    Evenement enter = keyEvent(kKeyEnter);
    plain.handleEvent(&enter);
    EXPECT_EQ(Evenement::kKey, enter.kind);

    SimpleListe chooser(7, &items, zoneOf(1, 7, 20, 10), nullptr);
    chooser.takeFocus(kFocusThisOnly);
    Evenement again = keyEvent(kKeyEnter);
    chooser.handleEvent(&again);
    EXPECT_EQ(Evenement::kCommand, again.kind);
    EXPECT_EQ(7, again.getCommand());

    chooser.setCommand(0);
    Evenement none = keyEvent(kKeyEnter);
    chooser.handleEvent(&none);
    EXPECT_EQ(Evenement::kKey, none.kind);
}

TEST_F(SimpleListeTest, CtrlCAndCtrlInsertCopyTheCurrentItem)
{
    StringArray items = itemsOf({ "one", "two" });
    SimpleListe list(&items, zoneOf(1, 1, 20, 5), nullptr);
    list.takeFocus(kFocusThisOnly);
    clearClipboard();
    list.setCurrentItem(1);
    EXPECT_EQ(Evenement::kNone, pressKey(list, kKeyCtrlA + 2));
    ASSERT_TRUE(clipboardHasText());
    EXPECT_STREQ("two", clipboard.content);
    list.setCurrentItem(0);
    pressKey(list, kKeyCtrlInsert);
    ASSERT_TRUE(clipboardHasText());
    EXPECT_STREQ("one", clipboard.content);
    clearClipboard();
}

TEST_F(SimpleListeTest, AnEmptyListGivesUpTheFocus)
{
    StringArray items = itemsOf({ "only" });
    Groupe group(nullptr, emptyZone(), nullptr);
    SimpleListe* list = new SimpleListe(&items, zoneOf(1, 1, 20, 5), nullptr);
    group.addChild(list);
    list->takeFocus(kFocusThisOnly);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_TRUE(list->isEnabled());
    list->removeItem(0);
    EXPECT_FALSE(list->hasFocus());
    EXPECT_EQ(nullptr, group.getFocusedObject());
    EXPECT_FALSE(list->isEnabled());
    // Out of range: nothing.
    list->removeItem(0);
    list->insertItem(3, "far");
    EXPECT_EQ(0u, list->getItemCount());
    list->insertItem(0, "back");
    EXPECT_TRUE(list->isEnabled());
}

TEST_F(SimpleListeTest, InsertionsAndRemovalsKeepTheSameItemCurrent)
{
    StringArray items = itemsOf({ "a", "b", "c" });
    SimpleListe list(&items, zoneOf(1, 1, 20, 5), nullptr);
    list.setCurrentItem(1);
    list.insertItem(0, "first");
    EXPECT_STREQ("b", list.getItem(list.getCurrentIndex()));
    list.insertItem(4, "last");
    EXPECT_STREQ("b", list.getItem(list.getCurrentIndex()));
    list.removeItem(0);
    EXPECT_STREQ("b", list.getItem(list.getCurrentIndex()));
    list.setCurrentItem(3);
    list.removeItem(3);
    EXPECT_EQ(2u, list.getCurrentIndex());
    EXPECT_EQ(nullptr, list.getItem(3));
    EXPECT_EQ(1u, list.insertItemSorted("B"));
    size_t at = 0;
    EXPECT_TRUE(list.findItem("b", true, &at));
    EXPECT_EQ(1u, at);
    at = 2;
    EXPECT_TRUE(list.findItem("b", false, &at));
    EXPECT_EQ(2u, at);
    EXPECT_FALSE(list.findItem("z", true, nullptr));
    const char* texts[] = { "x", "y" };
    list.setItems(2, texts);
    EXPECT_EQ(0u, list.getCurrentIndex());
    EXPECT_STREQ("y", list.getItem(1));
}

TEST_F(SimpleListeTest, ContentWidthIsMeasuredAgainOnlyWhenTheWidestShrinks)
{
    StringArray items = itemsOf({ "abc", "abcdefgh", "abcd" });
    SimpleListe list(&items, zoneOf(1, 1, 30, 5), nullptr);
    EXPECT_EQ(8u, list.getContentColumns());
    list.setItemText(0, "abcdefghijk");      // wider: grows at once
    EXPECT_EQ(11u, list.getContentColumns());
    list.setItemText(2, "ab");               // not the widest: unchanged
    EXPECT_EQ(11u, list.getContentColumns());
    list.setItemText(0, "a");                // the widest shrinks: measured again
    EXPECT_EQ(8u, list.getContentColumns());
    list.removeItem(1);
    EXPECT_EQ(2u, list.getContentColumns());
    list.insertItem(0, "abcdef");
    EXPECT_EQ(6u, list.getContentColumns());
    list.setItemText(7, "out of range");
    EXPECT_EQ(6u, list.getContentColumns());
}

// A column of equally wide cells rewritten narrower one after the other
// (dates written in their shown form), in either direction or by removal:
// the width follows the widest cell left at every step.
TEST_F(SimpleListeTest, WidestItemsNarrowedInTurnLeaveTheWidthOfTheWidestLeft)
{
    const size_t count = 6;
    for (int pass = 0; pass < 4; ++pass) {
        bool forward = pass % 2 == 0;
        bool removing = pass >= 2;
        SCOPED_TRACE(testing::Message() << (forward ? "forward" : "backward") << (removing ? " removal" : " rewrite"));
        StringArray items = itemsOf({ "x", "1234567", "1234567", "1234567", "1234567", "1234567" });
        SimpleListe list(&items, zoneOf(1, 1, 30, 5), nullptr);
        for (size_t step = 0; step + 1 < count; ++step) {
            size_t index = forward ? (removing ? 1 : step + 1) : count - 1 - step;
            if (removing)
                list.removeItem(index);
            else
                list.setItemText(index, "abc");
            bool wideLeft = step + 2 < count;
            EXPECT_EQ(wideLeft ? 7u : (removing ? 1u : 3u), list.getContentColumns()) << "step " << step;
        }
    }
}

TEST_F(SimpleListeTest, ItemsShowTheirStateInTheirColours)
{
    StringArray items = itemsOf({ "one", "two", "three" });
    SimpleListe list(&items, zoneOf(1, 1, 20, 5), nullptr);
    list.draw();
    const CouleursEcran& scheme = CouleursEcran::defaults();
    EXPECT_EQ("one", line(1));
    EXPECT_EQ("three", line(3));
    EXPECT_EQ((int)scheme.get(kColourListSelectedText), foregroundAt(1, 1));
    EXPECT_EQ(asBackground(scheme.get(kColourListBar)), backgroundAt(1, 1));
    EXPECT_EQ(asBackground(scheme.get(kColourListBar)), backgroundAt(20, 1));   // the whole line
    EXPECT_EQ((int)scheme.get(kColourListText), foregroundAt(1, 2));
    EXPECT_EQ(asBackground(scheme.get(kColourListBackground)), backgroundAt(1, 2));
    EXPECT_EQ(asBackground(scheme.get(kColourListBackground)), backgroundAt(1, 5));   // below the items
    list.takeFocus(kFocusThisOnly);
    EXPECT_EQ(asBackground(scheme.get(kColourListBarFocused)), backgroundAt(1, 1));
    list.setCurrentItem(2);
    EXPECT_EQ(asBackground(scheme.get(kColourListBackground)), backgroundAt(1, 1));
    EXPECT_EQ(asBackground(scheme.get(kColourListBarFocused)), backgroundAt(1, 3));
    list.disable();
    EXPECT_EQ((int)scheme.get(kColourListTextDisabled), foregroundAt(1, 3));
    EXPECT_EQ(asBackground(scheme.get(kColourListBackground)), backgroundAt(1, 3));
    list.hide();
}

TEST_F(SimpleListeTest, DragHeldOnTheLastRowScrollsOneItemPerEventWithAPause)
{
    StringArray thirty = numberedItems(30);
    SimpleListe list(7, &thirty, zoneOf(1, 1, 20, 10), nullptr);
    list.takeFocus(kFocusThisOnly);
    list.draw();
    T_ListDrag drag = { false, 0, 0, 0, 0 };
    Evenement press = mouseEvent(kMouseButtonLeft, 3, 5);
    EXPECT_TRUE(list.followMouse(&press, &drag));
    EXPECT_EQ(4u, list.getCurrentIndex());
    EXPECT_EQ(0, clock_.pauses);
    // Moving down to the last shown line: a pause there.
    Evenement moved = mouseEvent(kMouseButtonLeft, 3, 10);
    list.followMouse(&moved, &drag);
    EXPECT_EQ(9u, list.getCurrentIndex());
    EXPECT_EQ((int)kMouseRepeatPauseMilliseconds, clock_.pauses);
    // Held there: one item per event, each 100 ms apart.
    for (int i = 1; i <= 3; ++i) {
        Evenement held = mouseEvent(kMouseButtonLeft, 3, 10);
        list.followMouse(&held, &drag);
        EXPECT_EQ(9u + i, list.getCurrentIndex());
        EXPECT_EQ((uintptr_t)i, list.firstShownLine());
        EXPECT_EQ((int)kMouseRepeatPauseMilliseconds * (i + 1), clock_.pauses);
    }
    EXPECT_EQ("item 12", line(10).substr(0, 7));
    // Held on the first line after moving up: back one per event.
    Evenement up = mouseEvent(kMouseButtonLeft, 3, 1);
    list.followMouse(&up, &drag);
    EXPECT_EQ(3u, list.getCurrentIndex());
    Evenement heldUp = mouseEvent(kMouseButtonLeft, 3, 1);
    list.followMouse(&heldUp, &drag);
    EXPECT_EQ(2u, list.getCurrentIndex());
    EXPECT_EQ(2u, list.firstShownLine());

    // A double click on an item issues the command.
    Evenement twice = mouseEvent(0, 3, 4, true);
    list.handleEvent(&twice);
    EXPECT_EQ(Evenement::kCommand, twice.kind);
    EXPECT_EQ(7, twice.getCommand());
    EXPECT_EQ(5u, list.getCurrentIndex());
    // A press of the right button is taken and moves nothing.
    Evenement right = mouseEvent(kMouseButtonRight, 3, 6);
    list.handleEvent(&right);
    EXPECT_EQ(Evenement::kNone, right.kind);
    EXPECT_EQ(5u, list.getCurrentIndex());
    list.hide();
}

TEST_F(SimpleListeTest, DragHeldOnTheLastColumnScrollsOneColumnPerEvent)
{
    StringArray items = itemsOf({ "0123456789abcdefghijklmnopqrstuvwxyz", "short" });
    SimpleListe list(&items, zoneOf(1, 1, 10, 5), nullptr);
    list.takeFocus(kFocusThisOnly);
    list.draw();
    ASSERT_TRUE(list.isHorizontalBarShown());
    T_ListDrag drag = { false, 0, 0, 0, 0 };
    Evenement start = mouseEvent(kMouseButtonLeft, 5, 2);
    list.followMouse(&start, &drag);
    EXPECT_EQ(1u, list.getCurrentIndex());
    Evenement right = mouseEvent(kMouseButtonLeft, 10, 2);
    list.followMouse(&right, &drag);
    EXPECT_EQ(0u, list.firstShownColumn());
    for (int i = 1; i <= 2; ++i) {
        Evenement held = mouseEvent(kMouseButtonLeft, 10, 2);
        list.followMouse(&held, &drag);
        EXPECT_EQ((uintptr_t)i, list.firstShownColumn());
        EXPECT_EQ((int)kMouseRepeatPauseMilliseconds * i, clock_.pauses);
    }
    EXPECT_EQ("23456789ab", line(1));
    list.hide();
}

// Later lists override these by their place in the table of virtual
// operations: the derived classes of other modules count on it.
TEST_F(SimpleListeTest, VirtualOperationsKeepTheirPlaces)
{
    static const struct {
        const char* name;
        size_t slot;
        uintptr_t pointer;
    } cases[] = {
#define SLOT(operation, place)                                              \
    { #operation, place, [] {                                              \
         auto member = &Liste::operation;                                   \
         uintptr_t raw;                                                     \
         memcpy(&raw, &member, sizeof(raw));                                \
         return raw;                                                        \
     }() }
        SLOT(insertItem, 33),    SLOT(removeItem, 34),          SLOT(setItemText, 35),
        SLOT(setItems, 36),      SLOT(setCurrentItem, 37),      SLOT(getItemState, 38),
        SLOT(scrollToCurrentItem, 39),
#undef SLOT
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A pointer to a virtual member holds 1 + its byte offset in the table.
        EXPECT_EQ(1 + c.slot * sizeof(void*), c.pointer);
    }
}

}  // namespace
