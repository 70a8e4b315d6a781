// The scrolling view: which bars a content size brings and what each call
// redraws, the corner cell, the keys it hands to its bars, and the writing
// of the shown part of a line.
#include "tui/widgets/ScrollObject.h"

#include "support/ToolkitScreen.h"

namespace {

// A view that counts its drawings and the clicks in its content.
class CountingView : public ScrollObject
{
public:
    explicit CountingView(const ZoneEcran& zone) : ScrollObject(zone, nullptr) {}
    // Runs the base drawing before counting, so the screen matches an uncounted view; draw()
    // reaches this too, which is why one draw() below makes contentDrawn 1.
    void drawContent() override
    {
        ScrollObject::drawContent();
        ++contentDrawn;
    }
    // Counts whole-view redraws apart from contentDrawn, so the tests can tell a change of bars,
    // which redraws everything, from a scroll, which redraws only the content.
    void draw() override
    {
        ++drawn;
        ScrollObject::draw();
    }
    // The corner cell left between two bars takes this colour, as the corner test checks.
    T_ColourRole getContentColour() override { return kColourStaticBackground; }
    // Consuming the event turns its kind to kNone; the count tells a click in the content from one
    // on a bar or in the corner.
    void handleContentMouse(Evenement* event) override
    {
        ++contentMice;
        event->consume();
    }

    int contentDrawn = 0;
    int drawn = 0;
    int contentMice = 0;
};

// The fixture supplies the screen cells, zoneOf and clock_, whose pauses count the waits of held
// mouse buttons.
class ScrollObjectTest : public PacedToolkitScreenTest
{
};

TEST_F(ScrollObjectTest, ContentSizeBringsTheBarsItNeeds)
{
    // A 20 x 10 view: a bar takes a line or a column, which may bring the
    // other bar.
    static const struct {
        uintptr_t lines, columns;
        bool vertical, horizontal;
        uint32_t shownLines, shownColumns;
        // A bar's total counts the first positions it allows, content minus shown plus one: 25
        // columns in 19 give 7, and 11 lines in 9 give 3. A hidden bar's total is 0.
        uintptr_t verticalTotal, horizontalTotal;
    } cases[] = {
        { 10, 20, false, false, 10, 20, 0, 0 },
        { 10, 25, true, true, 9, 19, 2, 7 },
        { 11, 20, true, true, 9, 19, 3, 2 },
        { 25, 5, true, false, 10, 19, 16, 0 },
        { 5, 25, false, true, 9, 20, 0, 6 },
        { 0, 0, false, false, 10, 20, 0, 0 },
    };
    // Worked case 10 x 25: 25 columns exceed 20, so the horizontal bar takes a line and leaves 9;
    // 10 lines then exceed 9, so the vertical bar takes a column and leaves 19.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " x " << c.columns);
        // A fresh view for each case, so no position or bar carries over from the case before.
        CountingView view(zoneOf(1, 1, 20, 10));
        view.setContentSize(c.lines, c.columns, false);
        EXPECT_EQ(c.vertical, view.isVerticalBarShown());
        EXPECT_EQ(c.horizontal, view.isHorizontalBarShown());
        EXPECT_EQ(c.shownLines, view.shownLines());
        EXPECT_EQ(c.shownColumns, view.shownColumns());
        EXPECT_EQ(c.verticalTotal, view.getVerticalBar().getTotal());
        EXPECT_EQ(c.horizontalTotal, view.getHorizontalBar().getTotal());
    }
}

TEST_F(ScrollObjectTest, ResultSaysWhatChangedAndRedrawsOnlyThat)
{
    CountingView view(zoneOf(1, 1, 20, 10));
    view.setContentSize(30, 10, false);
    view.draw();
    EXPECT_EQ(1, view.contentDrawn);

    // Neither call changes a bar or the position: 25 lines still need the vertical bar and 12
    // columns fit in 19, so nothing is drawn although a redraw is asked.
    EXPECT_EQ(kContentUnchanged, view.setContentSize(30, 10, true));
    EXPECT_EQ(kContentUnchanged, view.setContentSize(25, 12, true));
    EXPECT_EQ(1, view.contentDrawn);
    EXPECT_EQ(1, view.drawn);

    // The view at its end, and the content shrinks: the position moves.
    view.scrollVerticallyTo(15, false);
    EXPECT_EQ(kContentScrolled, view.setContentSize(20, 12, true));
    EXPECT_EQ(10u, view.firstShownLine());
    EXPECT_EQ(2, view.contentDrawn);
    EXPECT_EQ(1, view.drawn);

    // The bar goes: the whole view is drawn again.
    EXPECT_EQ(kContentBarsChanged, view.setContentSize(5, 12, true));
    EXPECT_EQ(2, view.drawn);
    EXPECT_FALSE(view.isVerticalBarShown());
    EXPECT_EQ(0u, view.firstShownLine());

    // Without redraw asked, nothing is drawn.
    EXPECT_EQ(kContentBarsChanged, view.setContentSize(40, 40, false));
    EXPECT_EQ(2, view.drawn);
}

TEST_F(ScrollObjectTest, ModesShowOrHideTheBarsWhateverTheContent)
{
    CountingView view(zoneOf(1, 1, 20, 10));
    view.setContentSize(5, 5, false);
    // A bar forced on takes its column although 5 columns fit, leaving 19.
    view.setVerticalBarMode(kBarAlways);
    EXPECT_TRUE(view.isVerticalBarShown());
    EXPECT_EQ(19u, view.shownColumns());
    view.setContentSize(50, 50, false);
    // Bars forced off give the whole 10 x 20 zone to the content even though 50 x 50 overflows it.
    view.setVerticalBarMode(kBarNever);
    view.setHorizontalBarMode(kBarNever);
    EXPECT_FALSE(view.isVerticalBarShown());
    EXPECT_FALSE(view.isHorizontalBarShown());
    EXPECT_EQ(10u, view.shownLines());
    EXPECT_EQ(20u, view.shownColumns());
}

TEST_F(ScrollObjectTest, BothBarsLeaveTheCornerInTheContentColour)
{
    // The zone is 20 x 10 and 10 x 25 brings both bars, as in the size table. The vertical bar
    // takes column 22, rows 2 to 10, and the horizontal bar takes row 11, columns 3 to 21, which
    // leaves 22,11 as the corner.
    CountingView view(zoneOf(3, 2, 22, 11));
    view.setContentSize(10, 25, false);
    view.draw();
    const CouleursEcran& scheme = CouleursEcran::defaults();
    EXPECT_EQ((int)scheme.get(kColourStaticBackground), backgroundAt(22, 11));
    EXPECT_EQ((int)scheme.get(kColourScrollBackground), backgroundAt(22, 10));
    EXPECT_EQ((int)scheme.get(kColourScrollBackground), backgroundAt(21, 11));
    // With both positions at 0, each bar draws its thumb '#' in its second cell.
    EXPECT_EQ('#', (char)cells_.cellAt(4, 11).character);
    EXPECT_EQ('#', (char)cells_.cellAt(22, 3).character);
}

TEST_F(ScrollObjectTest, KeysAndClicksGoToTheBarOfTheirAxisWithTheFocus)
{
    CountingView view(zoneOf(1, 1, 20, 10));
    view.setContentSize(30, 40, false);
    view.draw();
    Evenement down = keyEvent(kKeyDown);
    // Without the focus the key stays a key and nothing scrolls.
    view.handleEvent(&down);
    EXPECT_EQ(Evenement::kKey, down.kind);
    EXPECT_EQ(0u, view.firstShownLine());

    // The focus goes to the vertical bar, yet the horizontal keys below still reach the horizontal
    // bar.
    view.takeFocus(kFocusThisOnly);
    EXPECT_TRUE(view.getVerticalBar().hasFocus());
    static const struct {
        int32_t key;
        uintptr_t line, column;
    } cases[] = {
        { kKeyDown, 1, 0 },
        { kKeyPageDown, 10, 0 },
        { kKeyRight, 10, 1 },
        { kKeyEnd, 10, 20 },
        { kKeyPageUp, 1, 20 },
        { kKeyHome, 1, 1 },
    };
    // 30 x 40 in 20 x 10 leaves 9 lines and 19 columns. Page Down goes 1 + 9 = 10 and Page Up goes
    // back to 1, while End and Home move a page of columns, 1 + 19 = 20 and then 20 - 19 = 1. Each
    // key redraws the content once.
    int drawings = view.contentDrawn;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Evenement key = keyEvent(c.key);
        view.handleEvent(&key);
        EXPECT_EQ(Evenement::kNone, key.kind);
        EXPECT_EQ(c.line, view.firstShownLine());
        EXPECT_EQ(c.column, view.firstShownColumn());
        EXPECT_EQ(++drawings, view.contentDrawn);
    }
    Evenement enter = keyEvent(kKeyEnter);
    view.handleEvent(&enter);
    // Enter is not taken and stays a key.
    EXPECT_EQ(Evenement::kKey, enter.kind);

    // A click in the content goes to the subclass, in the corner nowhere.
    Evenement inside = mouseEvent(kMouseButtonLeft, 5, 5);
    view.handleEvent(&inside);
    EXPECT_EQ(1, view.contentMice);
    // Column 20, row 10 is the corner cell between the bars: the click is taken without reaching
    // handleContentMouse.
    Evenement corner = mouseEvent(kMouseButtonLeft, 20, 10);
    view.handleEvent(&corner);
    EXPECT_EQ(Evenement::kNone, corner.kind);
    EXPECT_EQ(1, view.contentMice);
    // Row 9 is the last cell of the vertical bar. A click there moves one line down, from 1 to 2,
    // after one repeat pause on the clock.
    Evenement arrow = mouseEvent(kMouseButtonLeft, 20, 9);
    view.handleEvent(&arrow);
    EXPECT_EQ(2u, view.firstShownLine());
    EXPECT_EQ((int)kMouseRepeatPauseMilliseconds, clock_.pauses);
}

TEST_F(ScrollObjectTest, ShownPartCutsTheLeftEdgeAndPadsNothing)
{
    // A control character shows as two cells ("^A").
    static const struct {
        const char* text;
        uintptr_t firstColumn;
        // From first column 2 at view column 3, content column 5 ('f') is written and the write
        // stops at view column 4.
        uint32_t viewColumn;
        const char* written;
        // The view column the write ends at, which is returned. A case that starts past the view's
        // width returns the column it was given.
        uint32_t reached;
    } cases[] = {
        { "abcdef", 0, 0, "abcdef", 6 },
        { "abcdef", 2, 0, "cdef", 4 },
        { "abcdef", 2, 3, "f", 4 },
#ifdef _WIN32
        // The console shows every byte in one cell, as its glyph.
        { "a\001bc", 1, 0, "\001bc", 3 },
        { "a\001bc", 2, 0, "bc", 2 },
#else
        { "a\001bc", 1, 0, "^Abc", 4 },
        { "a\001bc", 2, 0, "Abc", 3 },           // half of "^A" cut
#endif
        { "abcdefghijklmnop", 0, 2, "cdefghij", 10 },    // cut at the width
        { "abc\ndef", 0, 0, "abc", 3 },
        { "abc", 5, 0, "", 0 },                    // the line ends before the view
        { "abc", 0, 10, "", 10 },                  // past the view's width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.firstColumn << " at " << c.viewColumn);
        CountingView view(zoneOf(1, 1, 10, 5));
        view.setContentSize(1, 100, false);
        view.setHorizontalBarMode(kBarNever);
        view.scrollHorizontallyTo(c.firstColumn, false);
        // Filling 12 cells with dots, two past the 10-wide view, shows whether anything is written
        // beyond the text.
        for (int column = 1; column <= 12; ++column) {
            moveCursor(column, 3);
            printScreen("%s", ".");
        }
        // The write starts from this cursor position, which is why the expected line is viewColumn
        // dots followed by the text.
        moveCursor(1 + (int)c.viewColumn, 3);
        EXPECT_EQ(c.reached, view.printShownPart(c.text, c.viewColumn));
        std::string shown = line(3);
        std::string expected = std::string(c.viewColumn, '.') + c.written;
        EXPECT_EQ(expected, shown.substr(0, expected.size()));
        if (expected.size() < 12) {
            EXPECT_EQ('.', shown[expected.size()]);    // nothing padded
        }
    }
    CountingView view(zoneOf(1, 1, 10, 5));
    // With no text, the given column comes back unchanged.
    EXPECT_EQ(3u, view.printShownPart(nullptr, 3));
}

TEST_F(ScrollObjectTest, CharacterUnderAColumnCountsTheFirstShownColumn)
{
    CountingView view(zoneOf(5, 1, 14, 5));
    view.setContentSize(1, 100, false);
    view.setHorizontalBarMode(kBarNever);
    static const struct {
        const char* text;
        uintptr_t firstColumn;
        int column;
        bool stopAtLineEnd;
        size_t index;
    } cases[] = {
        { "abcdef", 0, 5, true, 0 },
        { "abcdef", 0, 7, true, 2 },
        { "abcdef", 2, 7, true, 4 },
        { "abcdef", 0, 4, true, 0 },              // left of the view
        { "abcdef", 0, 15, true, 6 },             // right of the view
#ifdef _WIN32
        // The console shows every byte in one cell.
        { "a\001bc", 0, 7, true, 2 },
        { "a\001bc", 0, 8, true, 3 },
        { "ab\ncd", 0, 10, true, 2 },
        { "ab\ncd", 0, 8, false, 3 },
#else
        { "a\001bc", 0, 7, true, 1 },             // second cell of "^A"
        { "a\001bc", 0, 8, true, 2 },
        { "ab\ncd", 0, 10, true, 2 },
        { "ab\ncd", 0, 10, false, 4 },           // "^J" takes two cells
#endif
        { "ab", 0, 12, false, 2 },
        { nullptr, 0, 7, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " from "
                                        << c.firstColumn << " column " << c.column);
        view.scrollHorizontallyTo(c.firstColumn, false);
        EXPECT_EQ(c.index, view.charIndexAtColumn(c.text, c.stopAtLineEnd, c.column));
    }
}

TEST_F(ScrollObjectTest, PlacementGivesTheBarsTheViewsEdges)
{
    CountingView view(emptyZone());
    view.setContentSize(10, 30, false);
    view.placeHorizontally(5, 20);
    view.placeVertically(3, 10);
    EXPECT_TRUE(view.isHorizontalBarShown());
    EXPECT_TRUE(view.isVerticalBarShown());
    EXPECT_EQ(zoneOf(5, 12, 23, 12), view.getHorizontalBar().getZone());
    EXPECT_EQ(zoneOf(24, 3, 24, 11), view.getVerticalBar().getZone());
    EXPECT_EQ(9u, view.shownLines());
}

}  // namespace
