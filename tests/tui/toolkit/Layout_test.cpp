// Layouts: the distribution of a column (growing by weight, shrinking in
// phases, centred runs, a bottom child), the same algorithm across a line,
// and the grid with its spread gaps and its last row.
#include "tui/toolkit/Layout.h"

#include "support/ToolkitScreen.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/GridLayout.h"
#include "tui/toolkit/Groupe.h"
#include "tui/toolkit/LineLayout.h"

namespace {

// One child's sizes on the axis being laid out. place applies them to the width or the height
// according to its vertical argument, and the cross axis keeps its defaults.
struct ChildSpec
{
    uint32_t preferred;
    uint32_t minimum;
    uint32_t maximum;
    // Grow weight on the laid-out axis; the cross axis always gets kWeightNormal. The cases use 0,
    // 64, 128, 254 and 255, and their effects show in the expected spans.
    uint8_t weight;
    // Passed to setFlags. It is 0 in most cases, or the centre or bottom flag.
    uint8_t flags;
};

class LayoutTest : public ToolkitScreenTest
{
protected:
    // A group with the layout and one child per spec, on the given axis;
    // placed at 1 in the given length.
    Groupe* place(Layout* layout, const std::vector<ChildSpec>& specs, bool vertical, int length)
    {
        Groupe* group = new Groupe(layout, emptyZone(), nullptr);
        for (const ChildSpec& spec : specs) {
            ObjetEcran* child = new ObjetEcran(emptyZone(), nullptr);
            if (vertical) {
                child->setGrowWeights(kWeightNormal, spec.weight);
                child->setPreferredHeight(spec.preferred);
                child->setMinHeight(spec.minimum);
                child->setMaxHeight(spec.maximum);
            } else {
                child->setGrowWeights(spec.weight, kWeightNormal);
                child->setPreferredWidth(spec.preferred);
                child->setMinWidth(spec.minimum);
                child->setMaxWidth(spec.maximum);
            }
            child->setFlags(spec.flags);
            group->addChild(child);
        }
        // The cross axis is placed first with a fixed span (20 columns for a column, 5 lines for a
        // line), then the tested axis. Both start at 1.
        if (vertical) {
            group->placeHorizontally(1, 20);
            group->placeVertically(1, length);
        } else {
            group->placeVertically(1, 5);
            group->placeHorizontally(1, length);
        }
        return group;
    }
    // Each child's first position and length on the axis.
    static std::vector<int> spans(Groupe* group, bool vertical)
    {
        std::vector<int> result;
        for (size_t i = 0; i < group->getChildCount(); ++i) {
            const ZoneEcran& zone = group->getChild(i)->getZone();
            result.push_back(vertical ? zone.y1 : zone.x1);
            // Two ints per child, start then inclusive length, so three children give six values.
            result.push_back(vertical ? zone.y2 - zone.y1 + 1 : zone.x2 - zone.x1 + 1);
        }
        return result;
    }
};

TEST_F(LayoutTest, ColumnDistributesByWeightsAlignmentAndPhases)
{
    const uint8_t C = kFlagCentreVertically;
    const uint8_t B = kFlagAlignBottom;
    static const struct {
        const char* name;
        std::vector<ChildSpec> children;
        int height;
        std::vector<int> expected;      // line and height of each child
    } cases[] = {
        { "grows one line a pass, earlier children first",
          { { 1, 1, 10, 128, 0 }, { 3, 1, 10, 128, 0 }, { 1, 1, 10, 128, 0 } }, 9,
          { 1, 3, 4, 4, 8, 2 } },
        { "shrinks by weight down to the minima",
          { { 1, 1, 10, 128, 0 }, { 3, 1, 10, 128, 0 }, { 1, 1, 10, 128, 0 } }, 3,
          { 1, 1, 2, 1, 3, 1 } },
        { "weight 64 grows every second pass",
          { { 1, 1, 10, 64, 0 }, { 1, 1, 10, 128, 0 } }, 5,
          { 1, 2, 3, 3 } },
        { "254 does not shrink in the first phase",
          { { 4, 1, 10, 254, 0 }, { 4, 1, 10, 128, 0 } }, 6,
          { 1, 4, 5, 2 } },
        { "255 does not grow",
          { { 2, 1, 10, 255, 0 }, { 2, 1, 10, 128, 0 } }, 8,
          { 1, 2, 3, 6 } },
        { "254 grows as 128",
          { { 2, 1, 10, 254, 0 }, { 2, 1, 10, 128, 0 } }, 8,
          { 1, 4, 5, 4 } },
        { "below the minima when nothing else is left",
          { { 3, 3, 10, 128, 0 }, { 3, 3, 10, 128, 0 } }, 4,
          { 1, 2, 3, 2 } },
        { "a centred child is centred in the group",
          { { 1, 1, 1, 0, 0 }, { 1, 1, 1, 0, C }, { 1, 1, 1, 0, 0 } }, 11,
          { 1, 1, 6, 1, 7, 1 } },
        { "a centred child follows a first child that reaches past its place",
          { { 7, 7, 7, 0, 0 }, { 1, 1, 1, 0, C }, { 1, 1, 1, 0, 0 } }, 11,
          { 1, 7, 8, 1, 9, 1 } },
        { "a centred child that would run into the rest goes down to it",
          { { 1, 1, 1, 0, 0 }, { 1, 1, 1, 0, C }, { 6, 6, 6, 0, 0 } }, 11,
          { 1, 1, 5, 1, 6, 6 } },
        { "a bottom child sits on the last line",
          { { 1, 1, 1, 0, 0 }, { 2, 2, 2, 0, 0 }, { 1, 1, 1, 0, B } }, 10,
          { 1, 1, 2, 2, 10, 1 } },
        { "a bottom first child pushes everything down",
          { { 1, 1, 1, 0, B }, { 2, 2, 2, 0, 0 } }, 10,
          { 8, 1, 9, 2 } },
    };
    // Shrinking 5 preferred lines into 3 takes every child to its minimum of 1. With weight 64
    // beside 128, the 3 spare lines end as heights 2 and 3. Shrinking 8 into 6, the 254 child
    // keeps 4 and the 128 child alone drops to 2. Growing 4 into 8, a 255 child stays at 2, while
    // a 254 child grows level with 128 to 4 and 4. Two minima of 3 in 4 lines still give 2 and 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Groupe* group = place(new ColumnLayout(), c.children, true, c.height);
        EXPECT_EQ(c.expected, spans(group, true));
        delete group;
    }
}

TEST_F(LayoutTest, GapsAreTheLargerMarginAndShrinkAfterTheWeights)
{
    Groupe* group = new Groupe(new ColumnLayout(), emptyZone(), nullptr);
    ObjetEcran* a = new ObjetEcran(zoneOf(1, 1, 5, 2), nullptr);
    ObjetEcran* b = new ObjetEcran(zoneOf(1, 1, 5, 2), nullptr);
    a->setMargins(0, 0, 1, 0);
    b->setMargins(2, 0, 0, 0);
    group->addChild(a);
    group->addChild(b);
    // The gap between the two children is the larger of their touching margins, 1 and 2, so the
    // preferred height is 2 + 2 + 2 = 6. The minimum is the same because both children are fixed
    // by their rectangles.
    EXPECT_EQ(6u, group->getPreferredHeight());
    EXPECT_EQ(6u, group->getMinHeight());
    // The width is the children's 5 columns, with no margin added across.
    EXPECT_EQ(5u, group->getPreferredWidth());

    group->placeHorizontally(1, 20);
    group->placeVertically(1, 6);
    EXPECT_EQ((std::vector<int>{ 1, 2, 5, 2 }), spans(group, true));
    // Fixed children: the gap gives way first.
    group->resetPlacement();
    group->placeHorizontally(1, 20);
    group->placeVertically(1, 5);
    // One line short, the fixed children keep 2 lines each and the gap drops to 1, so b starts at
    // 4.
    EXPECT_EQ((std::vector<int>{ 1, 2, 4, 2 }), spans(group, true));
    // Across, each child spans the width the column was given; fixed
    // children keep theirs.
    EXPECT_EQ(1, a->getZone().x1);
    EXPECT_EQ(5, a->getZone().x2);
    delete group;
}

TEST_F(LayoutTest, LineDistributesAcrossAsTheColumnDoesDown)
{
    // Same specs as the first column case, laid across 9 columns, giving the same starts and
    // lengths: 1,3 / 4,4 / 8,2.
    Groupe* group = place(new LineLayout(), { { 1, 1, 10, 128, 0 }, { 3, 1, 10, 128, 0 }, { 1, 1, 10, 128, 0 } },
                          false, 9);
    EXPECT_EQ((std::vector<int>{ 1, 3, 4, 4, 8, 2 }), spans(group, false));
    delete group;

    // A right-aligned 1-column child in 30 columns lands on column 30, while the left one stays at
    // 1.
    group = place(new LineLayout(), { { 1, 1, 1, 0, 0 }, { 1, 1, 1, 0, kFlagAlignRight } }, false, 30);
    EXPECT_EQ((std::vector<int>{ 1, 1, 30, 1 }), spans(group, false));
    delete group;
}

TEST_F(LayoutTest, GridSpreadsSpareColumnsIntoTheGaps)
{
    // Seven 10-by-1 children across 40 columns settle into 3 columns and 3 rows, with child 6
    // alone in the last row.
    Groupe* group = new Groupe(new GridLayout(0, 0, false, false, 2, 0), emptyZone(), nullptr);
    for (int i = 0; i < 7; ++i)
        group->addChild(new ObjetEcran(zoneOf(1, 1, 10, 1), nullptr));
    group->placeHorizontally(1, 40);
    group->placeVertically(1, 3);
    GridLayout* grid = static_cast<GridLayout*>(group->getLayout());
    EXPECT_EQ(3u, grid->getColumns());
    EXPECT_EQ(3u, grid->getRows());
    // 3 × 10 plus two gaps of 2 is 34. The 6 spare columns are split over the two gaps, making
    // each gap 5, so the starts are 1, 1 + 10 + 5 = 16 and 16 + 10 + 5 = 31.
    static const int columns[7] = { 1, 16, 31, 1, 16, 31, 1 };
    static const int lines[7] = { 1, 1, 1, 2, 2, 2, 3 };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columns[i], group->getChild((size_t)i)->getZone().x1);
        EXPECT_EQ(10, group->getChild((size_t)i)->zoneWidth());
        EXPECT_EQ(lines[i], group->getChild((size_t)i)->getZone().y1);
    }
    delete group;
}

TEST_F(LayoutTest, GridAlignsByTheGroupsFlagsWithItsOwnLastRow)
{
    static const struct {
        const char* name;
        uint8_t flags;
        // Expected start column of each of the seven children.
        std::vector<int> columns;
    } cases[] = {
        // Width 40, 3 columns of 10 with gap 2 use 34: 6 spare.
        { "centred", kFlagCentreHorizontally, { 3, 16, 29, 3, 16, 29, 16 } },
        { "right", kFlagAlignRight, { 7, 19, 31, 7, 19, 31, 31 } },
    };
    // In the right-aligned case all 6 spare columns go before the grid, so the start is 7 = 1 + 6,
    // and gaps of 2 give 19 and 31. The lone last child is aligned as a row of its own: centred at
    // 1 + (40 - 10) / 2 = 16, or right at 40 - 10 + 1 = 31.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The group's own flags decide the alignment. Only the horizontal pass is run, so only x1
        // is checked.
        Groupe* group = new Groupe(new GridLayout(0, 3, false, false, 2, 0), emptyZone(), nullptr);
        group->setFlags(c.flags);
        for (int i = 0; i < 7; ++i)
            group->addChild(new ObjetEcran(zoneOf(1, 1, 10, 1), nullptr));
        group->placeHorizontally(1, 40);
        for (size_t i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.columns[i], group->getChild(i)->getZone().x1);
        }
        delete group;
    }
}

TEST_F(LayoutTest, GridKeptForTheOtherAxisUntilTheNextReset)
{
    // The children have empty zones and are sized by the setPreferred calls below, so their widths
    // stay flexible when the placement is reset.
    Groupe* group = new Groupe(new GridLayout(0, 0, false, true, 2, 1), emptyZone(), nullptr);
    for (int i = 0; i < 7; ++i)
        group->addChild(new ObjetEcran(emptyZone(), nullptr));
    for (size_t i = 0; i < 7; ++i) {
        group->getChild(i)->setPreferredWidth(10);
        group->getChild(i)->setPreferredHeight(1);
    }
    GridLayout* grid = static_cast<GridLayout*>(group->getLayout());
    // Placing across decides the columns: 3 fit in 40, as in the earlier grid test.
    group->placeHorizontally(1, 40);
    EXPECT_EQ(3u, grid->getColumns());
    // The rows of the 3-column grid, stretched over 9 lines: 3 lines each.
    group->placeVertically(1, 9);
    // The rows come from the grid kept since placeHorizontally. Children 0, 3 and 6 start their
    // rows at 1, 4 and 7.
    EXPECT_EQ(3u, grid->getRows());
    EXPECT_EQ(1, group->getChild(0)->getZone().y1);
    EXPECT_EQ(4, group->getChild(3)->getZone().y1);
    EXPECT_EQ(7, group->getChild(6)->getZone().y1);
    EXPECT_EQ(2, group->getChild(6)->zoneHeight());
    // A reset from outside forgets it: the screen's width gives 6 columns.
    group->resetPlacement();
    // After the reset the preferred width comes from the screen's 80 columns: 6 × 10 + 5 × 2 = 70
    // fits, while 7 columns would need 82.
    EXPECT_EQ(70u, group->getPreferredWidth());
    EXPECT_EQ(6u, grid->getColumns());
    delete group;
}

}  // namespace
