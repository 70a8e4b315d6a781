// The scroll bars: thumb arithmetic and its cap, the page and line moves,
// the keys of each axis, holding the mouse on the track, and what a bar
// draws when it is active or not.
#include "tui/widgets/HorizScrollBar.h"
#include "tui/widgets/VertScrollBar.h"

#include "support/ToolkitScreen.h"

namespace {

class ScrollBarTest : public PacedToolkitScreenTest
{
protected:
    // The cells of a column from first to last line: arrows as ^ v < >.
    std::string cellsOf(int column, int firstLine, int lastLine)
    {
        std::string s;
        for (int line = firstLine; line <= lastLine; ++line)
            s += shownAs(cells_.cellAt(column, line));
        return s;
    }
    std::string cellsAlong(int line, int firstColumn, int lastColumn)
    {
        std::string s;
        for (int column = firstColumn; column <= lastColumn; ++column)
            s += shownAs(cells_.cellAt(column, line));
        return s;
    }
    static char shownAs(const MemoryCellWriter::T_Cell& cell)
    {
        if (cell.symbol == 0)
            return (char)cell.character;
        if (cell.character == kSymbolArrowUp)
            return '^';
        if (cell.character == kSymbolArrowDown)
            return 'v';
        if (cell.character == kSymbolArrowLeft)
            return '<';
        return cell.character == kSymbolArrowRight ? '>' : '?';
    }
};

TEST_F(ScrollBarTest, ThumbOffsetsRoundToTheNearestCell)
{
    VertScrollBar bar(nullptr, 101, 0, false, zoneOf(1, 1, 1, 13), nullptr);
    static const struct {
        uintptr_t position;
        uint32_t offset;
    } cases[] = { { 0, 0 }, { 50, 5 }, { 100, 10 }, { 4, 0 }, { 5, 1 }, { 96, 10 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(c.offset, bar.getThumbOffset(c.position));
    }
    EXPECT_EQ(50u, bar.getPositionAtOffset(5));
    EXPECT_EQ(0u, bar.getPositionAtOffset(0));
    EXPECT_EQ(100u, bar.getPositionAtOffset(10));
    // Every position of a thumb cell, and no other.
    uintptr_t first = bar.getFirstPositionAtOffset(5);
    uintptr_t last = bar.getLastPositionAtOffset(5);
    EXPECT_EQ(5u, bar.getThumbOffset(first));
    EXPECT_EQ(4u, bar.getThumbOffset(first - 1));
    EXPECT_EQ(5u, bar.getThumbOffset(last));
    EXPECT_EQ(6u, bar.getThumbOffset(last + 1));

    // Too short a bar, or nothing to scroll: no thumb travel.
    VertScrollBar shortBar(nullptr, 101, 50, false, zoneOf(1, 1, 1, 3), nullptr);
    EXPECT_EQ(0u, shortBar.getThumbOffset(50));
    bar.setTotal(1);
    EXPECT_EQ(0u, bar.getPosition());
    EXPECT_EQ(0u, bar.getThumbOffset(0));
}

TEST_F(ScrollBarTest, HugeTotalsAreCappedAndTheThumbStaysInTheBar)
{
    VertScrollBar bar(nullptr, 0, 0, false, zoneOf(1, 1, 1, 10), nullptr);
    bar.setBarLength(5000);
    EXPECT_EQ(kScrollBarLongest, bar.getPageSize());
    if (sizeof(uintptr_t) == 8) {
        bar.setPosition((uintptr_t)kScrollTotalCap, false);    // before the total: stays 0
        EXPECT_EQ(0u, bar.getPosition());
        bar.setTotal((uintptr_t)(1ull << 60));
        EXPECT_EQ((uintptr_t)kScrollTotalCap, bar.getTotal());
        bar.setPosition((uintptr_t)(1ull << 50), false);
        bar.setTotal((uintptr_t)(1ull << 60));
        EXPECT_EQ((uintptr_t)(1ull << 50), bar.getPosition());
        bar.setPosition(UINTPTR_MAX, false);
        EXPECT_EQ((uintptr_t)kScrollTotalCap - 1, bar.getPosition());
    }
    bar.setTotal(UINTPTR_MAX);
    const uintptr_t positions[] = { 0, 1, bar.getTotal() / 2, bar.getTotal() - 2, bar.getTotal() - 1 };
    for (uintptr_t at : positions) {
        SCOPED_TRACE(at);
        EXPECT_LE(bar.getThumbOffset(at), 1021u);
        EXPECT_LT(bar.getPositionAtOffset(bar.getThumbOffset(at)), bar.getTotal());
    }
    EXPECT_EQ(1021u, bar.getThumbOffset(bar.getTotal() - 1));
    EXPECT_EQ(bar.getTotal() - 1, bar.getPositionAtOffset(1021));
}

TEST_F(ScrollBarTest, LineAndPageMovesStayInsideTheTotal)
{
    VertScrollBar bar(nullptr, 30, 0, false, zoneOf(1, 1, 1, 10), nullptr);
    static const struct {
        uintptr_t position;
        uintptr_t lineUp, lineDown, pageUp, pageDown;
    } cases[] = {
        { 0, 0, 1, 0, 10 },
        { 10, 9, 11, 0, 20 },
        { 11, 10, 12, 1, 21 },
        { 19, 18, 20, 9, 29 },
        { 25, 24, 26, 15, 29 },
        { 29, 28, 29, 19, 29 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        bar.setPosition(c.position, false);
        EXPECT_EQ(c.lineUp, bar.getLineUpPosition());
        EXPECT_EQ(c.lineDown, bar.getLineDownPosition());
        EXPECT_EQ(c.pageUp, bar.getPageUpPosition());
        EXPECT_EQ(c.pageDown, bar.getPageDownPosition());
    }
    // A total below the page: Page Down goes to the last position.
    bar.setTotal(5);
    bar.setPosition(1, false);
    EXPECT_EQ(4u, bar.getPageDownPosition());
    bar.setTotal(1);
    EXPECT_EQ(0u, bar.getPageDownPosition());
}

TEST_F(ScrollBarTest, KeysOfEachAxisMoveTheBarOnlyWithTheFocus)
{
    VertScrollBar vertical(nullptr, 30, 0, false, zoneOf(1, 1, 1, 10), nullptr);
    HorizScrollBar horizontal(nullptr, 30, 0, false, zoneOf(1, 12, 10, 12), nullptr);
    Evenement down = keyEvent(kKeyDown);
    vertical.handleEvent(&down);
    EXPECT_EQ(Evenement::kKey, down.kind);
    EXPECT_EQ(0u, vertical.getPosition());

    vertical.takeFocus(kFocusThisOnly);
    horizontal.takeFocus(kFocusThisOnly);
    static const struct {
        bool vertical;
        int32_t key;
        uintptr_t from, to;
        bool consumed;
    } cases[] = {
        { true, kKeyDown, 0, 1, true },
        { true, kKeyUp, 0, 0, true },
        { true, kKeyPageDown, 3, 13, true },
        { true, kKeyPageUp, 13, 3, true },
        { true, kKeyRight, 3, 3, false },
        { false, kKeyRight, 0, 1, true },
        { false, kKeyLeft, 1, 0, true },
        { false, kKeyEnd, 2, 12, true },      // a page, not to the end
        { false, kKeyHome, 12, 2, true },     // a page, not to the start
        { false, kKeyDown, 2, 2, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ScrollBar& bar = c.vertical ? (ScrollBar&)vertical : (ScrollBar&)horizontal;
        bar.setPosition(c.from, false);
        Evenement key = keyEvent(c.key);
        bar.handleEvent(&key);
        EXPECT_EQ(c.to, bar.getPosition());
        EXPECT_EQ(c.consumed ? Evenement::kNone : Evenement::kKey, key.kind);
    }
    // Nothing to scroll: keys are left to others.
    vertical.setTotal(1);
    Evenement again = keyEvent(kKeyDown);
    vertical.handleEvent(&again);
    EXPECT_EQ(Evenement::kKey, again.kind);
}

// What the mouse loop does while the left button stays down at one offset.
uintptr_t holdOnTrack(ScrollBar& bar, uint32_t offset, int presses, int* state)
{
    for (int i = 0; i < presses; ++i)
        bar.setPosition(bar.trackMouse(offset, false, state), false);
    return bar.getPosition();
}

TEST_F(ScrollBarTest, HoldingOnTheTrackPagesTowardThePointerAndStopsUnderIt)
{
    VertScrollBar bar(nullptr, 101, 0, false, zoneOf(1, 1, 1, 13), nullptr);
    int state = kTrackIdle;
    // First press below the thumb: one page.
    EXPECT_EQ(13u, holdOnTrack(bar, 8, 1, &state));
    EXPECT_EQ(kTrackPagingForward, state);
    // Paging forward never turns back when the pointer goes above the thumb.
    EXPECT_EQ(13u, holdOnTrack(bar, 0, 3, &state));
    // Held: pages until the thumb reaches the pointer, then stays.
    uintptr_t stopped = holdOnTrack(bar, 8, 20, &state);
    EXPECT_EQ(8u, bar.getThumbOffset());
    EXPECT_EQ(stopped, holdOnTrack(bar, 8, 5, &state));
    EXPECT_EQ(bar.getLastPositionAtOffset(8), stopped);

    // A new press on the thumb grabs it; it then follows the pointer.
    bar.setPosition(50, false);
    state = kTrackIdle;
    EXPECT_EQ(50u, holdOnTrack(bar, 5, 1, &state));
    EXPECT_EQ(kTrackGrabbed, state);
    EXPECT_EQ(bar.getPositionAtOffset(3), holdOnTrack(bar, 3, 1, &state));
    EXPECT_EQ(kTrackDraggingBack, state);
    EXPECT_EQ(bar.getPositionAtOffset(9), holdOnTrack(bar, 9, 1, &state));
    EXPECT_EQ(kTrackDraggingForward, state);

    // Holding above the thumb pages back and stops under the pointer.
    state = kTrackIdle;
    holdOnTrack(bar, 2, 20, &state);
    EXPECT_EQ(2u, bar.getThumbOffset());
    EXPECT_EQ(bar.getFirstPositionAtOffset(2), bar.getPosition());

    // The right button puts the thumb under the pointer at once.
    state = kTrackPagingBack;
    EXPECT_EQ(bar.getPositionAtOffset(1), bar.trackMouse(1, true, &state));
    EXPECT_EQ(kTrackIdle, state);
}

TEST_F(ScrollBarTest, ArrowsAndThumbShowOnlyWhenThereIsSomethingToScroll)
{
    VertScrollBar bar(nullptr, 0, 0, false, zoneOf(5, 2, 5, 8), nullptr);
    bar.draw();
    EXPECT_EQ("       ", cellsOf(5, 2, 8));
    bar.setTotal(11);
    EXPECT_EQ("^#    v", cellsOf(5, 2, 8));
    bar.setPosition(10, false);
    EXPECT_EQ("^    #v", cellsOf(5, 2, 8));
    const CouleursEcran& scheme = CouleursEcran::defaults();
    EXPECT_EQ((int)scheme.get(kColourScrollSymbols), foregroundAt(5, 7));
    EXPECT_EQ((int)scheme.get(kColourScrollBackground), backgroundAt(5, 4));
    bar.takeFocus(kFocusThisOnly);
    EXPECT_EQ((int)scheme.get(kColourScrollSymbolsFocused), foregroundAt(5, 7));
    bar.disable();
    EXPECT_FALSE(bar.isEnabled());
    EXPECT_EQ("       ", cellsOf(5, 2, 8));
    bar.enable();
    EXPECT_EQ("^    #v", cellsOf(5, 2, 8));
    bar.setTotal(1);
    EXPECT_EQ("       ", cellsOf(5, 2, 8));

    // Two cells: arrows and no thumb; three: one track cell.
    HorizScrollBar two(nullptr, 5, 0, false, zoneOf(1, 20, 2, 20), nullptr);
    two.draw();
    EXPECT_EQ("<>", cellsAlong(20, 1, 2));
    HorizScrollBar three(nullptr, 5, 4, false, zoneOf(1, 21, 3, 21), nullptr);
    three.draw();
    EXPECT_EQ("<#>", cellsAlong(21, 1, 3));
}

TEST_F(ScrollBarTest, PressOnAnArrowStepsOneLineAndPauses)
{
    VertScrollBar bar(nullptr, 20, 5, false, zoneOf(3, 1, 3, 10), nullptr);
    bar.takeFocus(kFocusThisOnly);
    bar.draw();
    Evenement down = mouseEvent(kMouseButtonLeft, 3, 10);
    bar.handleEvent(&down);
    EXPECT_EQ(6u, bar.getPosition());
    EXPECT_EQ((int)kMouseRepeatPauseMilliseconds, clock_.pauses);
    EXPECT_EQ(Evenement::kNone, down.kind);

    Evenement up = mouseEvent(kMouseButtonLeft, 3, 1);
    bar.handleEvent(&up);
    EXPECT_EQ(5u, bar.getPosition());

    // A press on the track pages without a pause.
    Evenement track = mouseEvent(kMouseButtonLeft, 3, 9);
    bar.handleEvent(&track);
    EXPECT_EQ(15u, bar.getPosition());
    EXPECT_EQ(2 * (int)kMouseRepeatPauseMilliseconds, clock_.pauses);

    // Outside the bar: left to others.
    Evenement outside = mouseEvent(kMouseButtonLeft, 4, 9);
    bar.handleEvent(&outside);
    EXPECT_EQ(Evenement::kMouse, outside.kind);
}

}  // namespace
