// The base screen object: sizes from the rectangle it is built with, the
// base placement on one axis, the preferred-size rule, the colour scheme in
// force, the focus chain and mouse events inside an object.
#include "tui/toolkit/ObjetEcran.h"

#include "support/ToolkitScreen.h"
#include "tui/toolkit/Groupe.h"

namespace {

// The expectations rely on the fixture's 80 columns and kSmallestScreenLines lines until
// setScreenSize changes them.
class ObjetEcranTest : public ToolkitScreenTest
{
};

TEST_F(ObjetEcranTest, RectangleFixesTheSizeAndTheEmptyOneLeavesItFlexible)
{
    // A 10-by-1 rectangle pins minimum, preferred and maximum to its size on each axis, and sets
    // both weights to kWeightFixed.
    ObjetEcran fixed(zoneOf(1, 1, 10, 1), nullptr);
    EXPECT_EQ(10u, fixed.getMinWidth());
    EXPECT_EQ(10u, fixed.getPreferredWidth());
    EXPECT_EQ(10u, fixed.getMaxWidth());
    EXPECT_EQ(1u, fixed.getMinHeight());
    EXPECT_EQ(1u, fixed.getPreferredHeight());
    EXPECT_EQ(1u, fixed.getMaxHeight());
    EXPECT_EQ(kWeightFixed, fixed.getHorizontalWeight());
    EXPECT_EQ(kWeightFixed, fixed.getVerticalWeight());

    // An empty zone leaves a minimum of 1, a preferred size of 0 and normal weights.
    ObjetEcran flexible(emptyZone(), nullptr);
    EXPECT_EQ(1u, flexible.getMinWidth());
    EXPECT_EQ(1u, flexible.getMinHeight());
    EXPECT_EQ(0u, flexible.getPreferredWidth());
    EXPECT_EQ(0u, flexible.getPreferredHeight());
    // The maximum is the screen's, read when asked.
    EXPECT_EQ(80u, flexible.getMaxWidth());
    EXPECT_EQ((unsigned)kSmallestScreenLines, flexible.getMaxHeight());
    // Resizing the screen changes the maximum of an object that already exists, with no call on
    // that object.
    setScreenSize(100, 30, false);
    EXPECT_EQ(100u, flexible.getMaxWidth());
    EXPECT_EQ(30u, flexible.getMaxHeight());
    EXPECT_EQ(kWeightNormal, flexible.getHorizontalWeight());
    // Only kFlagEnabled is set by default.
    EXPECT_EQ(kFlagEnabled, flexible.getFlags());
}

TEST_F(ObjetEcranTest, PreferredSizeIsCutToTheScreen)
{
    // The rectangle is 200 columns by 39 lines. The preferred sizes are cut to 80 and
    // kSmallestScreenLines, and the zone's far corner moves with them: x2 = 5 + 80 - 1 = 84, and
    // y2 = 2 + kSmallestScreenLines - 1.
    ObjetEcran wide(zoneOf(5, 2, 204, 40), nullptr);
    EXPECT_EQ(80u, wide.getPreferredWidth());
    EXPECT_EQ((unsigned)kSmallestScreenLines, wide.getPreferredHeight());
    EXPECT_EQ(84, wide.getZone().x2);
    EXPECT_EQ(1 + kSmallestScreenLines, wide.getZone().y2);
}

TEST_F(ObjetEcranTest, PlacesOnOneAxisByWeightAlignmentAndScreenEdge)
{
    // Each case places an object with a preferred width of 10, starting at column and spanning
    // width.
    static const struct {
        const char* name;
        uint8_t weight;
        uint8_t flags;
        int column, width;
        int x1, x2;
    } cases[] = {
        { "fixed, centred", kWeightFixed, kFlagCentreHorizontally, 3, 20, 8, 17 },
        { "fixed, right", kWeightFixed, kFlagAlignRight, 3, 20, 13, 22 },
        { "fixed, centre wins over right", kWeightFixed, kFlagCentreHorizontally | kFlagAlignRight, 1, 21, 6, 15 },
        { "fixed, left", kWeightFixed, 0, 3, 20, 3, 12 },
        { "never grows", kWeightNeverGrows, kFlagAlignRight, 1, 30, 21, 30 },
        { "grows", kWeightNormal, kFlagCentreHorizontally, 3, 20, 3, 22 },
        { "never shrinks, given more", kWeightNeverShrinks, 0, 3, 20, 3, 22 },
        { "cut at the screen edge", kWeightNormal, 0, 75, 10, 75, 80 },
        { "width 0", kWeightNormal, 0, 4, 0, 4, 4 },
    };
    // Fixed in 20 columns from 3: centred gives 3 + (20 - 10) / 2 = 8 to 17, right gives 3 + 20 -
    // 10 = 13 to 22, and left gives 3 to 12. In 21 columns from 1 the odd spare cell rounds down,
    // giving 1 + 5 = 6. A never-growing object keeps its 10 columns at the right, 21 to 30.
    // Growing objects take the whole 20 whatever their alignment. From column 75 the span stops at
    // the screen's column 80, and width 0 leaves a one-cell zone at 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjetEcran object(emptyZone(), nullptr);
        object.setPreferredWidth(10);
        object.setGrowWeights(c.weight, kWeightNormal);
        object.setFlags(c.flags);
        object.placeHorizontally(c.column, c.width);
        EXPECT_EQ(c.x1, object.getZone().x1);
        EXPECT_EQ(c.x2, object.getZone().x2);
    }

    ObjetEcran tall(emptyZone(), nullptr);
    tall.setPreferredHeight(4);
    tall.setGrowWeights(kWeightNormal, kWeightFixed);
    tall.setFlags(kFlagAlignBottom);
    tall.placeVertically(2, 10);
    EXPECT_EQ(8, tall.getZone().y1);
    EXPECT_EQ(11, tall.getZone().y2);
}

TEST_F(ObjetEcranTest, PreferredWidthRuleFollowsMaximumAndWeight)
{
    ObjetEcran screenWide(emptyZone(), nullptr);
    // With the screen-sized maximum, a request of 2000 comes back as 1024, not 80.
    EXPECT_EQ(1024u, screenWide.setPreferredWidth(2000));

    ObjetEcran bounded(emptyZone(), nullptr);
    bounded.setMaxWidth(50);
    // A maximum of 50 does not cap the request: the preferred width ends at the screen's 80, and
    // the maximum is raised to match it.
    EXPECT_EQ(80u, bounded.setPreferredWidth(2000));
    EXPECT_EQ(80u, bounded.getMaxWidth());

    ObjetEcran neverShrinks(emptyZone(), nullptr);
    neverShrinks.setGrowWeights(kWeightNeverShrinks, kWeightNormal);
    // Never shrinking makes the preferred width the minimum too, leaving the maximum at the
    // screen's width.
    neverShrinks.setPreferredWidth(12);
    EXPECT_EQ(12u, neverShrinks.getMinWidth());
    EXPECT_EQ(80u, neverShrinks.getMaxWidth());

    ObjetEcran neverGrows(emptyZone(), nullptr);
    neverGrows.setGrowWeights(kWeightNeverGrows, kWeightNormal);
    // Never growing makes the preferred width the maximum, leaving the minimum at 1.
    neverGrows.setPreferredWidth(12);
    EXPECT_EQ(1u, neverGrows.getMinWidth());
    EXPECT_EQ(12u, neverGrows.getMaxWidth());

    ObjetEcran object(emptyZone(), nullptr);
    // A minimum past the screen is cut to 80 and pulls the preferred width up with it. A smaller
    // maximum then pulls both down to 30.
    object.setMinWidth(200);
    EXPECT_EQ(80u, object.getMinWidth());
    EXPECT_EQ(80u, object.getPreferredWidth());
    object.setMaxWidth(30);
    EXPECT_EQ(30u, object.getMinWidth());
    EXPECT_EQ(30u, object.getPreferredWidth());
    // Minimum and maximum are now both 30, so clamping 31 or 3 gives 30.
    EXPECT_EQ(30u, object.clampWidth(31));
    EXPECT_EQ(30u, object.clampWidth(3));
}

TEST_F(ObjetEcranTest, ColoursComeFromTheDefaultsWithoutAScheme)
{
    // Groups built with a null layout, and no level sets a colour scheme.
    Groupe* outer = new Groupe(nullptr, emptyZone(), nullptr);
    Groupe* inner = new Groupe(nullptr, emptyZone(), nullptr);
    ObjetEcran* leaf = new ObjetEcran(emptyZone(), nullptr);
    outer->addChild(inner);
    inner->addChild(leaf);
    EXPECT_EQ(nullptr, leaf->getColours());
    // Drawing code still finds colours: the defaults.
    EXPECT_EQ(kDefaultColourScheme[kColourWindowBackground],
              leaf->schemeInForce().get(kColourWindowBackground));
    delete outer;
}

TEST_F(ObjetEcranTest, SchemeStartsFromTheBackEndDefaults)
{
    // A scheme built with no arguments holds kDefaultColourScheme for every role below
    // kColourRoleCount.
    CouleursEcran scheme;
    // Stops the test before the role loop if the table size is not 45.
    ASSERT_EQ(45, kColourSchemeEntries);
    for (int i = 0; i < kColourRoleCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kDefaultColourScheme[i], scheme.get((T_ColourRole)i));
    }
    // The roles the windows draw with, by name.
    EXPECT_EQ((uint32_t)kColourBlack, scheme.get(kColourWindowText));
    EXPECT_EQ((uint32_t)kColourWhite, scheme.get(kColourWindowBackground));
#ifdef _WIN32
    EXPECT_EQ((uint32_t)(kColourWhite + kColourBright), scheme.get(kColourTitleBackground));
#else
    EXPECT_EQ((uint32_t)kColourCyan, scheme.get(kColourTitleBackground));
#endif
    EXPECT_EQ((uint32_t)(kColourWhite + kColourBright), scheme.get(kColourButtonLabel));
}

TEST_F(ObjetEcranTest, TakingTheFocusClimbsAndRecordsThePath)
{
    // The tree is top holding left and right, with left holding a and right holding b.
    Groupe* top = new Groupe(nullptr, emptyZone(), nullptr);
    Groupe* left = new Groupe(nullptr, emptyZone(), nullptr);
    Groupe* right = new Groupe(nullptr, emptyZone(), nullptr);
    ObjetEcran* a = new ObjetEcran(emptyZone(), nullptr);
    ObjetEcran* b = new ObjetEcran(emptyZone(), nullptr);
    top->addChild(left);
    top->addChild(right);
    left->addChild(a);
    right->addChild(b);

    // Taking the focus at a leaf sets it on every group above and records the path in each of
    // them.
    a->takeFocus(kFocusLastFocused);
    EXPECT_TRUE(top->hasFocus());
    EXPECT_EQ(a, top->getFocusedLeaf());
    EXPECT_TRUE(top->isOnFocusPath(left));
    EXPECT_FALSE(top->isOnFocusPath(b));

    // Moving the focus to b clears it along a's branch, and top's current index becomes 1, its
    // second child, right.
    b->takeFocus(kFocusLastFocused);
    EXPECT_EQ(b, top->getFocusedLeaf());
    EXPECT_FALSE(a->hasFocus());
    EXPECT_FALSE(left->hasFocus());
    EXPECT_EQ(1, top->getCurrentIndex());

    // Disabling takes the focus away.
    b->disable();
    EXPECT_FALSE(b->hasFocus());
    // A disabled child cannot receive the focus, even when it is asked for directly.
    EXPECT_FALSE(b->giveFocusToChild(b, kFocusThisOnly));
    delete top;
}

TEST_F(ObjetEcranTest, MouseEventsInsideOutsideAndKeysDuringADrag)
{
    ObjetEcran object(zoneOf(10, 5, 19, 6), nullptr);

    Evenement left = mouseEvent(kMouseButtonLeft, 12, 5);
    // A left press inside returns true and leaves the event unchanged for the caller to act on.
    EXPECT_TRUE(object.isMouseEventInside(&left, kMouseButtonLeft, false));
    EXPECT_EQ(Evenement::kMouse, left.kind);

    Evenement right = mouseEvent(kMouseButtonRight, 12, 5);
    // Inside but with the wrong button: the call returns false and clears the event, so no other
    // object takes it.
    EXPECT_FALSE(object.isMouseEventInside(&right, kMouseButtonLeft, false));
    EXPECT_EQ(Evenement::kNone, right.kind);              // consumed

    // Button 0 with the double-click flag, on the zone's far corner at 19, 6. It counts as inside
    // only when the last argument allows double clicks.
    Evenement doubleClick = mouseEvent(0, 19, 6, true);
    EXPECT_TRUE(object.isMouseEventInside(&doubleClick, kMouseButtonLeft, true));
    EXPECT_FALSE(object.isMouseEventInside(&doubleClick, kMouseButtonLeft, false));

    Evenement outside = mouseEvent(kMouseButtonRight, 20, 6);
    // Column 20 is one past x2, so the event is not inside and stays a mouse event.
    EXPECT_FALSE(object.isMouseEventInside(&outside, kMouseButtonLeft, false));
    EXPECT_EQ(Evenement::kMouse, outside.kind);           // left for others

    // A key read during a drag comes back on the next read of the record.
    Evenement key = keyEvent('x');
    // With button 0 and the last argument true, the key makes the call return false and clears
    // this event.
    EXPECT_FALSE(object.isMouseEventInside(&key, 0, true));
    EXPECT_EQ(Evenement::kNone, key.kind);
    ASSERT_TRUE(readEvent(&key));
    EXPECT_EQ('x', key.getKey());
}

TEST_F(ObjetEcranTest, ZonesOnTheScreen)
{
    Groupe* outer = new Groupe(nullptr, zoneOf(11, 6, 40, 15), nullptr);
    ObjetEcran* inner = new ObjetEcran(zoneOf(3, 2, 5, 2), nullptr);
    outer->addChild(inner);
    // Child zones are relative to the parent's top-left corner: 11 + 3 - 1 = 13 and 6 + 2 - 1 = 7,
    // and the 3-wide zone ends at 15.
    EXPECT_EQ(zoneOf(13, 7, 15, 7), inner->getScreenZone());
    delete outer;
}

}  // namespace
