// Progress bars: cells and quarters of the filled part by background
// colour, updates that write only what changed, done counts that only go
// forward.
#include "tui/widgets/LigneAvancement.h"

#include <string>

#include "support/ToolkitScreen.h"

namespace {

class LigneAvancementTest : public ToolkitScreenTest
{
protected:
    // A bar of 50 cells at column 11, line 4, drawn.
    void show(LigneAvancement& bar)
    {
        bar.placeHorizontally(11, 50);
        bar.placeVertically(4, 1);
        bar.draw();
    }
    // The scheme entry of cell n (1-based) of the bar, by its background.
    int cellRole(int n)
    {
        int background = backgroundAt(10 + n, 4);
        static const T_ColourRole kRoles[] = { kColourProgressToDo, kColourProgressQuarter, kColourProgressHalf,
                                               kColourProgressThreeQuarters, kColourProgressDone };
        for (T_ColourRole role : kRoles)
            if ((int)CouleursEcran::defaults().get(role) == background)
                return role;
        return -1;
    }
    // The roles of the 50 cells as letters: '#' done, '1'-'3' quarters,
    // '.' to do.
    std::string bar()
    {
        std::string cells;
        for (int n = 1; n <= 50; ++n) {
            int role = cellRole(n);
            cells += role == kColourProgressDone ? '#' : role == kColourProgressToDo ? '.'
                                                                                       : (char)('0' + role - 32);
        }
        return cells;
    }
    static std::string expected(int full, char partial)
    {
        std::string cells(full, '#');
        if (partial != 0)
            cells += partial;
        return cells + std::string(50 - cells.size(), '.');
    }
};

TEST_F(LigneAvancementTest, FixedFiftyCellsThatNeverTakeTheFocus)
{
    LigneAvancement bar(100, emptyZone(), nullptr);
    EXPECT_EQ(50u, bar.getPreferredWidth());
    EXPECT_EQ(50u, bar.getMinWidth());
    EXPECT_EQ(50u, bar.getMaxWidth());
    EXPECT_EQ(1u, bar.getMaxHeight());
    EXPECT_EQ(kWeightFixed, bar.getHorizontalWeight());
    EXPECT_EQ(kWeightFixed, bar.getVerticalWeight());
    EXPECT_EQ(kFlagCentreVertically, bar.getFlags() & (kFlagCentreVertically | kFlagCentreHorizontally));
    EXPECT_FALSE(bar.isEnabled());
}

TEST_F(LigneAvancementTest, FilledCellsAndThePartialCellFollowTheDoneCount)
{
    // Quarters done = done x 200 / total.
    static const struct {
        uint64_t total;
        uint64_t done;
        int full;
        char partial;
    } cases[] = {
        { 200, 3, 0, '3' },
        { 200, 4, 1, 0 },
        { 200, 1, 0, '1' },
        { 200, 6, 1, '2' },
        { 200, 199, 49, '3' },
        { 200, 200, 50, 0 },
        { 0, 0, 0, 0 },                          // no total: an empty bar
        { 4ull << 40, 2ull << 40, 25, 0 },       // terabytes do not overflow
        { UINT64_MAX, UINT64_MAX / 2, 24, '3' },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total);
        LigneAvancement progress(c.total, emptyZone(), nullptr);
        progress.setDone(c.done);
        show(progress);
        EXPECT_EQ(expected(c.full, c.partial), bar());
    }
}

TEST_F(LigneAvancementTest, UpdatesWriteOnlyWhatChanged)
{
    LigneAvancement progress(200, emptyZone(), nullptr);
    show(progress);
    EXPECT_EQ(expected(0, 0), bar());

    // A mark in a to-do cell shows what an update wrote over.
    auto mark = [this](int n) {
        moveCursor(10 + n, 4);
        setColours(kColourWhite, kColourBlack);
        printScreen("x");
    };
    progress.setDone(3);
    EXPECT_EQ(expected(0, '3'), bar());
    mark(20);
    progress.setDone(4);
    EXPECT_EQ('#', bar()[0]);
    EXPECT_EQ('x', (char)cells_.cellAt(30, 4).character);

    // The same cells and quarters: nothing written.
    progress.setDone(5);
    mark(2);
    progress.setDone(5);
    EXPECT_EQ('x', (char)cells_.cellAt(12, 4).character);

    // Full cells moving on carry the partial cell with them, even with the
    // same quarters as before.
    LigneAvancement moving(200, emptyZone(), nullptr);
    show(moving);
    moving.setDone(6);
    EXPECT_EQ(expected(1, '2'), bar());
    moving.setDone(14);
    EXPECT_EQ(expected(3, '2'), bar());
    moving.setDone(16);
    EXPECT_EQ(expected(4, 0), bar());
}

TEST_F(LigneAvancementTest, DoneOnlyMovesForwardWithinTheTotal)
{
    LigneAvancement progress(200, emptyZone(), nullptr);
    show(progress);
    progress.setDone(100);
    progress.setDone(50);
    EXPECT_EQ(100u, progress.getDone());
    progress.setDone(201);
    EXPECT_EQ(100u, progress.getDone());
    EXPECT_EQ(expected(25, 0), bar());

    // A new total starts again from nothing, drawn at once.
    progress.setTotal(400);
    EXPECT_EQ(0u, progress.getDone());
    EXPECT_EQ(400u, progress.getTotal());
    EXPECT_EQ(expected(0, 0), bar());
    progress.setDone(8);
    EXPECT_EQ(expected(1, 0), bar());
}

}  // namespace
