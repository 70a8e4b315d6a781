// ScrollObject.cpp -- the scrolling view: its bars, how their lengths and
// totals follow the content size, and the writing of a line's shown part.
#include "tui/widgets/ScrollObject.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Screen.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/KeptCursor.h"

namespace {

// The longest view, equal to the longest bar, so a bar placed along a capped edge never exceeds
// its own limit.
const uint32_t kLongestView = 1024;

// The scroll positions of a content of size shown page by page: one more
// than what lies past the page, held at the word's largest value.
uintptr_t positionsFor(uintptr_t size, uint32_t page)
{
    if (size <= page)
        return 0;
    uintptr_t beyond = size - page;
    return beyond == UINTPTR_MAX ? beyond : beyond + 1;
}

ZoneEcran emptyZone()
{
    // The same empty zone the bar's constructor recognises, so both bars start unplaced and
    // without alignment flags.
    ZoneEcran zone = { 1, 1, 0, 0 };
    return zone;
}

}  // namespace

// Both bars have this view as owner, so their moves repaint its content, and they share its focus.
ScrollObject::ScrollObject(const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours), contentLines(0), contentColumns(0),
      verticalBar(this, 0, 0, true, emptyZone(), nullptr),
      horizontalBar(this, 0, 0, true, emptyZone(), nullptr), verticalMode(kBarWhenNeeded),
      horizontalMode(kBarWhenNeeded)
{
}

ScrollObject::~ScrollObject()
{
    if (isShown())
        hide();
}

void ScrollObject::placeHorizontally(int column, int width)
{
    bool wasShown = isShown();
    // Hidden first because the placement changes the cells the view covers; it is drawn again at
    // the new size.
    if (wasShown)
        hide();
    ObjetEcran::placeHorizontally(column, width > (int)kLongestView ? (int)kLongestView : width);
    // The horizontal bar spans the full width on the bottom line and the vertical bar takes the
    // last column. setContentSize then shortens either bar when both are needed, without
    // redrawing, since the draw below follows.
    horizontalBar.placeHorizontally(zone.x1, zoneWidth());
    verticalBar.placeHorizontally(zone.x2, 1);
    setContentSize(contentLines, contentColumns, false);
    // Room for the bar line below a content that would fill the height.
    if (isHorizontalBarShown() && verticalWeight != kWeightFixed &&
        preferredHeight == contentLines && preferredHeight < getMaxHeight())
        ++preferredHeight;
    if (wasShown)
        draw();
}

void ScrollObject::placeVertically(int line, int height)
{
    bool wasShown = isShown();
    if (wasShown)
        hide();
    ObjetEcran::placeVertically(line, height > (int)kLongestView ? (int)kLongestView : height);
    horizontalBar.placeVertically(zone.y2, 1);
    verticalBar.placeVertically(zone.y1, zoneHeight());
    setContentSize(contentLines, contentColumns, false);
    // Room for a bar column beside a content that would fill the width, as the horizontal case
    // does for height.
    if (isVerticalBarShown() && horizontalWeight != kWeightFixed &&
        preferredWidth == contentColumns && preferredWidth < getMaxWidth())
        ++preferredWidth;
    if (wasShown)
        draw();
}

void ScrollObject::resetPlacement()
{
    ObjetEcran::resetPlacement();
    verticalBar.resetPlacement();
    horizontalBar.resetPlacement();
}

void ScrollObject::setParent(ObjetEcran* newParent)
{
    ObjetEcran::setParent(newParent);
    // The bars get the view's parent, not the view itself, as their parent.
    verticalBar.setParent(newParent);
    horizontalBar.setParent(newParent);
}

void ScrollObject::takeFocus(int entry)
{
    ObjetEcran::takeFocus(entry);
    // The bars share the view's focus, so this only recolours their arrows.
    verticalBar.takeFocus(entry);
    horizontalBar.takeFocus(entry);
}

void ScrollObject::loseFocus()
{
    ObjetEcran::loseFocus();
    verticalBar.loseFocus();
    horizontalBar.loseFocus();
}

void ScrollObject::enable()
{
    ObjetEcran::enable();
    verticalBar.enable();
    horizontalBar.enable();
}

void ScrollObject::disable()
{
    ObjetEcran::disable();
    verticalBar.disable();
    horizontalBar.disable();
}

void ScrollObject::setShown(bool shown)
{
    ObjetEcran::setShown(shown);
    // A bar that the current content and mode do not call for stays hidden even while the view is
    // shown.
    verticalBar.setShown(shown && isVerticalBarShown());
    horizontalBar.setShown(shown && isHorizontalBarShown());
}

void ScrollObject::draw()
{
    ObjetEcran::draw();
    if (isHorizontalBarShown())
        horizontalBar.draw();
    else
        horizontalBar.ObjetEcran::hide();
    if (isVerticalBarShown())
        verticalBar.draw();
    else
        verticalBar.ObjetEcran::hide();
    // The bottom-right cell belongs to neither bar, since each is one cell shorter when both are
    // shown, so it is blanked in the bar colours.
    if (isHorizontalBarShown() && isVerticalBarShown()) {
        ZoneEcran area = getScreenZone();
        const CouleursEcran& scheme = schemeInForce();
        suspendMouseInput();
        setColours((int)scheme.get(kColourScrollSymbols), (int)scheme.get(getContentColour()));
        moveCursor(area.x2, area.y2);
        printScreen("%s", " ");
        resumeMouseInput();
    }
    // The content is drawn last, over the cleared area.
    drawContent();
}

void ScrollObject::hide()
{
    horizontalBar.ObjetEcran::hide();
    verticalBar.ObjetEcran::hide();
    ObjetEcran::hide();
}

void ScrollObject::drawContent()
{
    // By default the content is the plain object drawing; ScrollBar::setPosition calls this to
    // repaint after a scroll.
    ObjetEcran::draw();
}

void ScrollObject::handleEvent(Evenement* event)
{
    if (!hasFocus())
        return;
    if (event->kind == Evenement::kKey) {
        int32_t key = event->getKey();
        // Keys are routed by axis, up, down and page keys to the vertical bar and left, right,
        // Home and End to the horizontal one; other keys are left to the caller.
        if (key == kKeyDown || key == kKeyUp || key == kKeyPageDown || key == kKeyPageUp)
            verticalBar.handleEvent(event);
        else if (key == kKeyLeft || key == kKeyRight || key == kKeyHome || key == kKeyEnd)
            horizontalBar.handleEvent(event);
        return;
    }
    if (event->kind != Evenement::kMouse)
        return;
    // The kind is checked again after each bar, because a bar's handling may change it, and then
    // routing stops.
    horizontalBar.handleEvent(event);
    if (event->kind == Evenement::kMouse)
        verticalBar.handleEvent(event);
    if (event->kind != Evenement::kMouse)
        return;
    int column;
    int line;
    event->getMousePosition(&column, &line);
    ZoneEcran area = getScreenZone();
    if (!area.contains(column, line))
        return;
    ZoneEcran content;
    // The content is the view's top-left part, sized by the bars' pages, which are the view's
    // lengths less any cell the other bar takes.
    content.setFromPositionAndSize(area.x1, area.y1, (int)horizontalBar.getPageSize(),
                                   (int)verticalBar.getPageSize());
    if (content.contains(column, line))
        handleContentMouse(event);
    else
        event->consume();    // the corner between the bars
}

void ScrollObject::scrollVerticallyTo(uintptr_t line, bool redrawOwner)
{
    // Skipped when unchanged, so no needless repaint.
    if (line != verticalBar.getPosition())
        verticalBar.setPosition(line, redrawOwner);
}

void ScrollObject::scrollHorizontallyTo(uintptr_t column, bool redrawOwner)
{
    if (column != horizontalBar.getPosition())
        horizontalBar.setPosition(column, redrawOwner);
}

void ScrollObject::handleContentMouse(Evenement*) {}

bool ScrollObject::isVerticalBarShown()
{
    // The bar shows when its mode is kBarWhenNeeded and it has positions to scroll, or when its
    // mode is kBarAlways; any other mode keeps it hidden.
    return (verticalMode == kBarWhenNeeded && verticalBar.getTotal() > 1) ||
           verticalMode == kBarAlways;
}

bool ScrollObject::isHorizontalBarShown()
{
    return (horizontalMode == kBarWhenNeeded && horizontalBar.getTotal() > 1) ||
           horizontalMode == kBarAlways;
}

void ScrollObject::setVerticalBarMode(uint32_t mode)
{
    if (mode == verticalMode)
        return;
    verticalMode = mode;
    // A new mode may show or hide a bar, which changes the other's length, so the sizes are fitted
    // again with redrawing.
    setContentSize(contentLines, contentColumns, true);
}

void ScrollObject::setHorizontalBarMode(uint32_t mode)
{
    if (mode == horizontalMode)
        return;
    horizontalMode = mode;
    setContentSize(contentLines, contentColumns, true);
}

// Two passes: a horizontal bar takes a line from the view, which may bring
// the vertical bar, which takes a column from the horizontal one.
int ScrollObject::setContentSize(uintptr_t lines, uintptr_t columns, bool redrawChanged)
{
    // The old activity and positions are kept so that the result can say how much changed.
    bool verticalWasActive = verticalBar.getTotal() > 1;
    bool horizontalWasActive = horizontalBar.getTotal() > 1;
    uintptr_t verticalPosition = verticalBar.getPosition();
    uintptr_t horizontalPosition = horizontalBar.getPosition();
    KeptCursor cursor(this);
    // An unplaced zone counts as zero lines or columns, which gives no room and no bar passes.
    uint32_t height = zone.y2 >= zone.y1 ? (uint32_t)zoneHeight() : 0;
    uint32_t width = zone.x2 >= zone.x1 ? (uint32_t)zoneWidth() : 0;
    bool shown = isShown();
    if (shown) {
        verticalBar.ObjetEcran::hide();
        horizontalBar.ObjetEcran::hide();
    }
    contentLines = lines;
    contentColumns = columns;
    // First pass at full lengths. For a 10 by 40 view holding 10 lines of 45 columns, the vertical
    // total is 0 and the horizontal total is 6.
    verticalBar.setBarLength(height);
    verticalBar.setTotal(positionsFor(lines, height));
    horizontalBar.setBarLength(width);
    horizontalBar.setTotal(positionsFor(columns, width));
    // Continuing the example, the horizontal bar shows, so the vertical bar gets 9 lines and a
    // total of 2. That newly shows the vertical bar, so the horizontal bar drops to 39 columns and
    // a total of 7.
    if (width != 0 && height != 0) {
        bool verticalShown = isVerticalBarShown();
        if (verticalShown) {
            horizontalBar.setBarLength(width - 1);
            horizontalBar.setTotal(positionsFor(columns, width - 1));
        }
        if (isHorizontalBarShown()) {
            verticalBar.setBarLength(height - 1);
            verticalBar.setTotal(positionsFor(lines, height - 1));
            if (!verticalShown && isVerticalBarShown()) {
                horizontalBar.setBarLength(width - 1);
                horizontalBar.setTotal(positionsFor(columns, width - 1));
            }
        }
    }
    int result;
    // If neither bar changed between active and inactive, only the bars are redrawn in place.
    // Positions may still have moved, because setTotal clamps them.
    if ((verticalBar.getTotal() > 1) == verticalWasActive &&
        (horizontalBar.getTotal() > 1) == horizontalWasActive) {
        if (shown) {
            if (isVerticalBarShown()) {
                verticalBar.ObjetEcran::draw();
                verticalBar.updateThumb();
            }
            if (isHorizontalBarShown()) {
                horizontalBar.ObjetEcran::draw();
                horizontalBar.updateThumb();
            }
        }
        if (verticalBar.getPosition() == verticalPosition &&
            horizontalBar.getPosition() == horizontalPosition)
            return kContentUnchanged;
        result = kContentScrolled;
        if (shown && redrawChanged)
            drawContent();
    } else {
        // A bar appearing or vanishing changes the content area, so the whole view is redrawn.
        result = kContentBarsChanged;
        if (shown && redrawChanged)
            draw();
    }
    cursor.restore();
    return result;
}

// Maps a screen column to the byte of text drawn there, counting the horizontal scroll and each
// byte's display width. With a scroll of 5, width-1 bytes and the column two cells into the view,
// the target is 7 and the loop stops at index 7. A column left of the view gives 0; one past the
// shown width gives the whole length.
size_t ScrollObject::charIndexAtColumn(const char* text, bool stopAtLineEnd, int screenColumn)
{
    if (text == nullptr)
        return 0;
    ZoneEcran area = getScreenZone();
    if (screenColumn < area.x1)
        return 0;
    if (screenColumn >= area.x1 + (int)horizontalBar.getPageSize())
        return strlen(text);
    uint64_t target = (uint64_t)horizontalBar.getPosition() + (uint64_t)(screenColumn - area.x1);
    uint64_t cells = 0;
    size_t index = 0;
    for (; text[index] != '\0'; ++index) {
        if (stopAtLineEnd && (text[index] == '\r' || text[index] == '\n'))
            break;
        cells += (uint64_t)charDisplayWidth((unsigned char)text[index]);
        if (cells > target)
            break;
    }
    return index;
}

// Writes from view column viewColumn the part of the line up to any newline that the horizontal
// scroll shows, and returns the view column after the last cell written.
uint32_t ScrollObject::printShownPart(const char* text, uint32_t viewColumn)
{
    uint32_t width = horizontalBar.getPageSize();
    if (viewColumn >= width || text == nullptr)
        return viewColumn;
    uint64_t target = (uint64_t)horizontalBar.getPosition() + viewColumn;
    uint64_t cells = 0;
    const char* p = text;
    // Skips the bytes whose cells lie wholly before the target cell.
    for (; *p != '\0' && *p != '\n'; ++p) {
        uint64_t cell = (uint64_t)charDisplayWidth((unsigned char)*p);
        if (cells + cell > target)
            break;
        cells += cell;
    }
    // Nothing of the line is visible here, so nothing is written.
    if (*p == '\0' || *p == '\n')
        return viewColumn;
    size_t room = width - viewColumn;
    // Printable forms take one byte a cell; a character's form is short.
    char* shown = static_cast<char*>(allocMemory(room + 32));
    // The first visible byte may be partly scrolled off: its printable form is cut at
    // target-cells. A 4-cell form starting at cell 6 with a target of 8 starts printing at its
    // third cell.
    char one[2] = { *p, '\0' };
    char form[32];
    toPrintableText(one, sizeof(form), true, form);
    const char* piece = form + (size_t)(target - cells);
    size_t length = strlen(piece);
    if (length > room)
        length = room;
    memcpy(shown, piece, length);
    // The rest of the line is converted after the partial piece.
    if (length < room)
        toPrintableText(p + 1, room - length + 17, true, shown + length);
    else
        shown[length] = '\0';
    // Cut to the room left in the view, so the write never passes the view's right edge.
    if (strlen(shown) > room)
        shown[room] = '\0';
    size_t written = strlen(shown);
    suspendMouseInput();
    printScreen("%s", shown);
    resumeMouseInput();
    free(shown);
    return viewColumn + (uint32_t)written;
}
