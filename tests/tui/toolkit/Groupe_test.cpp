// Groups: focus moves and their ends, the focus after a removal, hot keys
// offered to children without the focus, the drawing order, the screen's
// windows with their focus history and the wrap-round of Ctrl+Tab and
// Alt+Tab.
#include "tui/toolkit/Groupe.h"

#include "support/ToolkitScreen.h"
#include "tui/toolkit/Fenetre.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/InScreenGroupe.h"
#include "tui/toolkit/Layout.h"
#include "tui/toolkit/ScreenGroupe.h"

namespace {

class GroupeTest : public ToolkitScreenTest
{
protected:
    // A focused group of n enabled leaves.
    Groupe* focusedGroup(int n, std::vector<ObjetEcran*>* leaves)
    {
        // The group has no layout and an empty zone. kFocusFirstEnabled focuses leaf 0, and the
        // caller deletes the group.
        Groupe* group = new Groupe(nullptr, emptyZone(), nullptr);
        for (int i = 0; i < n; ++i) {
            ObjetEcran* leaf = new ObjetEcran(emptyZone(), nullptr);
            group->addChild(leaf);
            leaves->push_back(leaf);
        }
        group->takeFocus(kFocusFirstEnabled);
        return group;
    }
};

TEST_F(GroupeTest, FocusMovesStopAtTheEnds)
{
    std::vector<ObjetEcran*> leaves;
    Groupe* group = focusedGroup(3, &leaves);
    EXPECT_EQ(0, group->getCurrentIndex());
    // At index 0, moving back fails and leaves the index unchanged. At index 2 of 3, moving
    // forward fails the same way.
    EXPECT_FALSE(group->focusPrevious(false));
    EXPECT_EQ(0, group->getCurrentIndex());
    EXPECT_TRUE(group->focusNext(false));
    EXPECT_TRUE(group->focusNext(false));
    EXPECT_EQ(leaves[2], group->getFocusedObject());
    EXPECT_FALSE(group->focusNext(false));
    EXPECT_EQ(leaves[2], group->getFocusedObject());
    EXPECT_TRUE(leaves[2]->hasFocus());
    EXPECT_FALSE(leaves[1]->hasFocus());

    // Losing the focus remembers the child, which entry 0 gives it back to.
    group->loseFocus();
    EXPECT_EQ(Groupe::kNoChild, group->getCurrentIndex());
    EXPECT_EQ(2, group->getPreviousIndex());
    EXPECT_FALSE(leaves[2]->hasFocus());
    // While the focus is lost, the current index is kNoChild and the previous index keeps 2.
    // Taking the focus back restores 2 and clears the previous index.
    group->takeFocus(kFocusLastFocused);
    EXPECT_EQ(2, group->getCurrentIndex());
    EXPECT_EQ(Groupe::kNoChild, group->getPreviousIndex());
    delete group;
}

TEST_F(GroupeTest, RemovingTheFocusedChildFocusesTheNextOrThePrevious)
{
    std::vector<ObjetEcran*> leaves;
    Groupe* group = focusedGroup(4, &leaves);
    group->giveFocusToChild(leaves[1], kFocusLastFocused);
    // Of four children, index 1 is removed while it holds the focus.
    EXPECT_TRUE(group->removeChild(leaves[1]));
    EXPECT_EQ(3u, group->getChildCount());
    EXPECT_EQ(leaves[0], group->getFocusedObject());     // the first enabled one
    EXPECT_TRUE(leaves[0]->hasFocus());

    // The last one: the focus goes back to the one before it.
    group->giveFocusToChild(leaves[3], kFocusLastFocused);
    // The children are now leaves 0, 2 and 3. Removing the focused last one moves the focus to
    // leaves[2], which sits at index 1.
    EXPECT_TRUE(group->removeChild(leaves[3]));
    EXPECT_EQ(leaves[2], group->getFocusedObject());
    EXPECT_EQ(1, group->getCurrentIndex());

    // A child before the focused one moves the index down.
    EXPECT_TRUE(group->removeChild(leaves[0]));
    // leaves[2] keeps the focus and only its index drops, from 1 to 0.
    EXPECT_EQ(0, group->getCurrentIndex());
    EXPECT_EQ(leaves[2], group->getFocusedObject());

    // An object that is not a child changes nothing.
    ObjetEcran stranger(emptyZone(), nullptr);
    // removeChild reports false, and the one remaining child stays.
    EXPECT_FALSE(group->removeChild(&stranger));
    EXPECT_EQ(1u, group->getChildCount());
    delete group;
}

TEST_F(GroupeTest, UnhandledKeysAreOfferedToTheOtherChildren)
{
    InFenetreGroupe* group = new InFenetreGroupe(nullptr, emptyZone(), nullptr);
    KeyCatcher* focused = new KeyCatcher('a');
    KeyCatcher* hotKey = new KeyCatcher('h');
    KeyCatcher* later = new KeyCatcher('h');
    group->addChild(focused);
    group->addChild(hotKey);
    group->addChild(later);
    // 'focused' holds the focus but catches only 'a'. 'hotKey' and 'later' both catch 'h', so only
    // the first in child order should get it.
    focused->takeFocus(kFocusLastFocused);

    Evenement h = keyEvent('h');
    group->handleEvent(&h);
    EXPECT_EQ(Evenement::kNone, h.kind);
    EXPECT_EQ(1, hotKey->keysCaught);
    EXPECT_EQ(0, later->keysSeen);         // handled: no one after it sees it
    EXPECT_EQ(1, focused->keysSeen);       // the focused child saw it once, first
    // A hot key caught by another child does not move the focus.
    EXPECT_EQ(focused, group->getFocusedObject());

    Evenement z = keyEvent('z');
    // No child catches 'z', so all three see it once and it comes back unchanged.
    group->handleEvent(&z);
    EXPECT_EQ('z', z.getKey());
    EXPECT_EQ(2, focused->keysSeen);
    EXPECT_EQ(2, hotKey->keysSeen);
    EXPECT_EQ(1, later->keysSeen);
    delete group;
}

TEST_F(GroupeTest, DrawsTheFocusedChildLast)
{
    std::vector<std::string> drawn;
    Groupe* group = new Groupe(nullptr, emptyZone(), nullptr);
    // Key 0 is given, and each catcher appends its name to 'drawn' when drawn, which records the
    // order.
    group->addChild(new KeyCatcher(0, emptyZone(), "first", &drawn));
    KeyCatcher* middle = new KeyCatcher(0, emptyZone(), "middle", &drawn);
    group->addChild(middle);
    group->addChild(new KeyCatcher(0, emptyZone(), "last", &drawn));
    middle->takeFocus(kFocusLastFocused);
    group->draw();
    // Children are drawn in order, and the focused one is drawn last so it ends up on top.
    EXPECT_EQ((std::vector<std::string>{ "first", "last", "middle" }), drawn);
    EXPECT_TRUE(middle->isShown());
    group->hide();
    EXPECT_FALSE(middle->isShown());
    delete group;
}

TEST_F(GroupeTest, MouseMovesTheFocusToTheChildUnderIt)
{
    Groupe* group = new Groupe(nullptr, zoneOf(1, 1, 40, 10), nullptr);
    ObjetEcran* left = new ObjetEcran(zoneOf(1, 1, 10, 1), nullptr);
    ObjetEcran* right = new ObjetEcran(zoneOf(21, 1, 30, 1), nullptr);
    group->addChild(left);
    group->addChild(right);
    left->takeFocus(kFocusLastFocused);

    // Column 25 lies inside 'right', which spans 21 to 30.
    Evenement click = mouseEvent(kMouseButtonLeft, 25, 1);
    group->handleEvent(&click);
    EXPECT_EQ(right, group->getFocusedObject());
    EXPECT_FALSE(left->hasFocus());

    // Between the children: no child keeps the focus.
    Evenement between = mouseEvent(kMouseButtonLeft, 15, 1);
    group->handleEvent(&between);
    EXPECT_EQ(nullptr, group->getFocusedObject());
    EXPECT_TRUE(group->hasFocus());
    delete group;
}

class ScreenWindowsTest : public ToolkitScreenTest
{
protected:
    void SetUp() override
    {
        ToolkitScreenTest::SetUp();
        // Three windows titled A, B and C, each fixed at 20 by 5 at (1, 1), go into a screen group
        // of 80 by 24 built on the layout made with true.
        windows_ = new InScreenGroupe(new Layout(true), emptyZone(), nullptr);
        for (const char* title : { "A", "B", "C" }) {
            Fenetre* window = new Fenetre(title, nullptr, zoneOf(1, 1, 20, 5), nullptr);
            windows_->addChild(window);
            all_.push_back(window);
        }
        screen_ = new ScreenGroupe(windows_, zoneOf(1, 1, 80, 24), nullptr);
    }
    void TearDown() override
    {
        delete screen_;
        ToolkitScreenTest::TearDown();
    }
    // Every key pressed at the screen must be consumed, and a failure names the key.
    void press(int32_t key)
    {
        Evenement event = keyEvent(key);
        screen_->handleEvent(&event);
        EXPECT_EQ(Evenement::kNone, event.kind) << key;
    }

    ScreenGroupe* screen_ = nullptr;
    InScreenGroupe* windows_ = nullptr;
    std::vector<Fenetre*> all_;
};

TEST_F(ScreenWindowsTest, ClosingTheFocusedWindowFocusesTheOneUsedBeforeIt)
{
    // The windows are focused in the order A, C, B.
    all_[0]->takeFocus(kFocusLastFocused);
    all_[2]->takeFocus(kFocusLastFocused);
    all_[1]->takeFocus(kFocusLastFocused);
    // Removing B, which is focused, brings back C, the window used before it. Removing C then
    // brings back A. The last history entry is 0, A's index.
    EXPECT_TRUE(windows_->removeChild(all_[1]));
    EXPECT_EQ(all_[2], screen_->getFocusedLeaf());
    EXPECT_TRUE(windows_->removeChild(all_[2]));
    EXPECT_EQ(all_[0], screen_->getFocusedLeaf());
    EXPECT_EQ(1u, windows_->getChildCount());
    EXPECT_EQ(0, windows_->getFocusHistory()[windows_->getFocusHistory().getSize() - 1]);
}

TEST_F(ScreenWindowsTest, ClosingAnotherWindowKeepsTheFocus)
{
    all_[0]->takeFocus(kFocusLastFocused);
    all_[2]->takeFocus(kFocusLastFocused);
    // Removing A, which is not focused, leaves C focused, though its index drops from 2 to 1. Once
    // C is removed, B is the only window left.
    EXPECT_TRUE(windows_->removeChild(all_[0]));
    EXPECT_EQ(all_[2], screen_->getFocusedLeaf());
    EXPECT_EQ(1, windows_->getCurrentIndex());
    EXPECT_TRUE(windows_->removeChild(all_[2]));
    EXPECT_EQ(all_[1], screen_->getFocusedLeaf());
}

TEST_F(ScreenWindowsTest, CtrlTabAndAltTabWrapRoundTheWindows)
{
    all_[1]->takeFocus(kFocusLastFocused);
    // Starting from B at index 1, Ctrl+Tab moves forward to 2, wraps to 0, then returns to 1.
    // Alt+Tab moves backward to 0, wraps to 2, then returns to 1.
    static const struct { int32_t key; int focused; } steps[] = {
        { kKeyCtrlTab, 2 }, { kKeyCtrlTab, 0 }, { kKeyCtrlTab, 1 },
        { kKeyAltTab, 0 }, { kKeyAltTab, 2 }, { kKeyAltTab, 1 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.key << " to " << step.focused);
        press(step.key);
        EXPECT_EQ(all_[(size_t)step.focused], screen_->getFocusedLeaf());
        // After each step, exactly one window reports the focus.
        for (size_t i = 0; i < all_.size(); ++i)
            EXPECT_EQ((int)i == step.focused, all_[i]->hasFocus()) << i;
    }
}

TEST_F(ScreenWindowsTest, OverlayLayoutPlacesEveryWindowOverTheWholeGroup)
{
    // Placing the screen over 80 by 24 gives the windows' group that whole area.
    screen_->placeHorizontally(1, 80);
    screen_->placeVertically(1, 24);
    EXPECT_EQ(zoneOf(1, 1, 80, 24), windows_->getZone());
    // Fixed windows keep their size within the area they are given.
    for (Fenetre* window : all_)
        EXPECT_EQ(zoneOf(1, 1, 20, 5), window->getZone());
}

}  // namespace
