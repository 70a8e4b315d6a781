// ScrollBar.cpp -- the thumb arithmetic, the moves of the position, and
// the drawing and events both bars share along their axis.
#include "tui/widgets/ScrollBar.h"

#include "foundation/PacingClock.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ScreenPaint.h"
#include "tui/widgets/KeptCursor.h"

// sharesOwnerFocus is only true when an owner is given, so hasFocus never asks a null owner.
ScrollBar::ScrollBar(ObjetEcran* givenOwner, uintptr_t givenTotal, uintptr_t givenPosition,
                     bool shares, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours), owner(givenOwner), total(givenTotal),
      position(givenPosition), thumbOffset(0), drawnThumbOffset(0),
      sharesOwnerFocus(shares && givenOwner != nullptr), activeDrawn(false)
{
    // A zone whose first corner lies past its second marks a bar built without a rectangle; such a
    // bar drops the centring and right and bottom alignment flags.
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    if (givenZone == kEmpty)
        clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
}

ScrollBar::~ScrollBar() {}

// The length is the count of positions plus the two arrow cells, capped at the longest bar: a
// count of 5 gives 7, 1021 gives 1023, and 1022 or more gives 1024. A count of 0 gives 10.
uint32_t ScrollBar::preferredLengthFor(uintptr_t count)
{
    const uint32_t kWithoutTotal = 10;
    if (count == 0)
        return kWithoutTotal;
    return count < kScrollBarLongest - 2 ? (uint32_t)count + 2 : kScrollBarLongest;
}

// A null object, or a rectangle with either corner past the other, counts as not placed.
bool ScrollBar::isPlaced(const ObjetEcran* object)
{
    if (object == nullptr)
        return false;
    const ZoneEcran& area = object->getZone();
    return area.x1 <= area.x2 && area.y1 <= area.y2;
}

bool ScrollBar::hasFocus()
{
    // A shared bar reads the owner's focus instead of its own flag, so the two never disagree.
    if (sharesOwnerFocus)
        return owner->hasFocus();
    return ObjetEcran::hasFocus();
}

// The focus only changes the arrows' colour: the bar does not climb to its
// parent as other objects do.
void ScrollBar::takeFocus(int)
{
    // A shared bar leaves its own flag alone because hasFocus asks the owner; the redraw only
    // switches the arrows' colour through useBarColours.
    if (!sharesOwnerFocus)
        setFlags(kFlagFocused);
    if (isShown())
        redraw();
}

void ScrollBar::loseFocus()
{
    if (!sharesOwnerFocus)
        clearFlags(kFlagFocused);
    if (isShown())
        redraw();
}

bool ScrollBar::isEnabled()
{
    // A total of 0 or 1 leaves nothing to scroll, so the bar reports itself disabled even with the
    // enabled flag set.
    return (flags & kFlagEnabled) != 0 && total > 1;
}

void ScrollBar::enable()
{
    ObjetEcran::enable();
    // Redrawn because draw shows the arrows and thumb only while the bar is active.
    if (isShown())
        redraw();
}

void ScrollBar::disable()
{
    ObjetEcran::disable();
    if (isShown())
        redraw();
}

// Thumb arithmetic: L the page size, T the total, products in 64 bits (the
// cap on the total keeps them below 2^64).
uint32_t ScrollBar::getThumbOffset(uintptr_t at)
{
    // The thumb runs over the length-3 cells of the track between the arrows, and positions 0 to
    // T-1 are scaled onto them, rounded to nearest by adding half the divisor. With L 12 and T
    // 101, position 50 gives (450+50)/100 = 5 and position 100 gives 9. Under 4 cells or under 2
    // positions the thumb stays at 0.
    uint64_t length = getPageSize();
    uint64_t count = total;
    if (count < 2 || length < 4)
        return 0;
    return (uint32_t)(((uint64_t)at * (length - 3) + (count - 1) / 2) / (count - 1));
}

uintptr_t ScrollBar::getPositionAtOffset(uint32_t offset)
{
    uint64_t length = getPageSize();
    uint64_t count = total;
    if (count < 2 || length < 4)
        return 0;
    // The inverse scaling, also rounded to nearest: with L 12 and T 101, offset 5 gives (500+4)/9
    // = 56, whose thumb offset is again 5.
    return (uintptr_t)(((uint64_t)offset * (count - 1) + (length - 3) / 2) / (length - 3));
}

uintptr_t ScrollBar::getFirstPositionAtOffset(uint32_t offset)
{
    if (total < 2 || getPageSize() < 4)
        return 0;
    // When there are more positions than cells, several positions share a cell; this walks back to
    // the first one. With L 12 and T 101, offset 5 starts at 56 and stops at 50, since position 49
    // maps to cell 4.
    uintptr_t at = getPositionAtOffset(offset);
    while (at != 0 && getThumbOffset(at - 1) >= offset)
        --at;
    return at;
}

uintptr_t ScrollBar::getLastPositionAtOffset(uint32_t offset)
{
    if (total < 2 || getPageSize() < 4)
        return 0;
    // The same walk forward: offset 5 starts at 56 and ends at 61, since position 62 maps to cell
    // 6.
    uintptr_t at = getPositionAtOffset(offset);
    while (at < total - 1 && getThumbOffset(at + 1) <= offset)
        ++at;
    return at;
}

uintptr_t ScrollBar::getLineUpPosition()
{
    // Stops at 0 rather than wrapping.
    return position > 0 ? position - 1 : 0;
}

uintptr_t ScrollBar::getLineDownPosition()
{
    // Stays put on the last position, or when there are fewer than two.
    return total > 1 && position < total - 1 ? position + 1 : position;
}

uintptr_t ScrollBar::getPageUpPosition()
{
    // A page is the bar's length. With a length of 10, position 25 gives 15 and position 8 gives
    // 0; a length of 0 leaves any nonzero position where it is.
    uintptr_t length = getPageSize();
    if (position <= length)
        return 0;
    return length == 0 ? position : position - length;
}

uintptr_t ScrollBar::getPageDownPosition()
{
    uintptr_t length = getPageSize();
    if (total < 2 || length == 0)
        return position;
    // With a total of 100 and a length of 10, position 85 gives 95, while 92 (at or past 90) goes
    // straight to the last position, 99.
    if (total < length || position >= total - length)
        return total - 1;
    return position + length;
}

uintptr_t ScrollBar::trackMouse(uint32_t offset, bool rightButton, int* state)
{
    uint32_t thumb = thumbOffset;
    // The right button jumps to the position under the pointer and ends any tracking.
    if (rightButton) {
        *state = kTrackIdle;
        return getPositionAtOffset(offset);
    }
    bool dragging = *state == kTrackGrabbed || *state == kTrackDraggingBack ||
                    *state == kTrackDraggingForward;
    // Once the thumb is grabbed, the pointer on either side makes the press a drag that follows
    // the pointer.
    if (offset < thumb) {
        if (dragging) {
            *state = kTrackDraggingBack;
            return getPositionAtOffset(offset);
        }
        // A press that started paging forward does not turn back when the thumb passes it.
        if (*state == kTrackPagingForward)
            return position;
        uintptr_t at = getPageUpPosition();
        // If a full page would carry the thumb beyond the pointer, it stops at the pointer's
        // position instead. It steps one further back if that still lands on the thumb's current
        // cell, so that each step moves the thumb.
        if (offset > getThumbOffset(at)) {
            at = getPositionAtOffset(offset);
            if (getThumbOffset(at) == thumb && at > 0)
                --at;
        }
        *state = kTrackPagingBack;
        return at;
    }
    if (offset > thumb) {
        if (dragging) {
            *state = kTrackDraggingForward;
            return getPositionAtOffset(offset);
        }
        if (*state == kTrackPagingBack)
            return position;
        uintptr_t at = getPageDownPosition();
        // Mirror of the backward case: the thumb stops at the pointer instead of passing it, and
        // it moves at least one cell.
        if (offset < getThumbOffset(at)) {
            at = getPositionAtOffset(offset);
            if (getThumbOffset(at) == thumb && total > 1 && at < total - 1)
                ++at;
        }
        *state = kTrackPagingForward;
        return at;
    }
    // The pointer is on the thumb after moving forward. Paging goes on, but only up to the last
    // position that keeps the thumb in this cell, so the thumb stays under the pointer.
    if (*state == kTrackDraggingForward || *state == kTrackPagingForward) {
        uintptr_t at = getPageDownPosition();
        if (getThumbOffset(at) > thumb)
            at = getLastPositionAtOffset(thumb);
        *state = kTrackDraggingForward;
        return at;
    }
    if (*state == kTrackDraggingBack || *state == kTrackPagingBack) {
        uintptr_t at = getPageUpPosition();
        if (getThumbOffset(at) < thumb)
            at = getFirstPositionAtOffset(thumb);
        *state = kTrackDraggingBack;
        return at;
    }
    // A fresh press on the thumb grabs it, at the position the inverse scaling gives for its cell.
    if (*state == kTrackIdle || *state == kTrackGrabbed) {
        *state = kTrackGrabbed;
        return getPositionAtOffset(thumb);
    }
    return position;
}

// Totals above the cap are held at it, never wrapped.
void ScrollBar::setTotal(uintptr_t count)
{
    // The position is clamped to the new range as well, and to 0 when there are fewer than two
    // positions, so it is always a valid index.
    if ((uint64_t)count > kScrollTotalCap) {
        total = (uintptr_t)kScrollTotalCap;
        if ((uint64_t)position > kScrollTotalCap - 1)
            position = (uintptr_t)(kScrollTotalCap - 1);
    } else {
        total = count;
        if (count < 2)
            position = 0;
        else if (position > count - 1)
            position = count - 1;
    }
    // Redraws only the thumb or arrow cells that change.
    updateThumb();
}

void ScrollBar::setPosition(uintptr_t at, bool redrawOwner)
{
    position = at;
    if (total < 2)
        position = 0;
    else if (position > total - 1)
        position = total - 1;
    updateThumb();
    // The owner repaints only its content, not its frame or bars.
    if (redrawOwner && owner != nullptr && owner->isShown())
        owner->drawContent();
}

void ScrollBar::useBarColours()
{
    const CouleursEcran& scheme = schemeInForce();
    // The arrows take the focused colour while the bar, or the owner it shares focus with, has the
    // focus.
    setColours((int)scheme.get(hasFocus() ? kColourScrollSymbolsFocused : kColourScrollSymbols),
               (int)scheme.get(kColourScrollBackground));
}

void ScrollBar::putAt(uint32_t index, const char* text)
{
    int column;
    int line;
    // cellAt turns the index along the axis into a screen cell, so the same code draws vertical
    // and horizontal bars.
    cellAt(index, &column, &line);
    moveCursor(column, line);
    printScreen("%s", text);
}

void ScrollBar::putSymbolAt(uint32_t index, uint32_t symbol)
{
    int column;
    int line;
    cellAt(index, &column, &line);
    moveCursor(column, line);
    putSymbolChar(symbol);
}

// Only the cells that change are written: the old and the new thumb, and
// the arrows when the bar turns active or stops being so.
void ScrollBar::updateThumb()
{
    bool active = (flags & kFlagEnabled) != 0 && total > 1;
    thumbOffset = getThumbOffset(position);
    // Returns early when the bar is still active with the thumb in its drawn cell, or still
    // inactive as drawn. While hidden, the drawn state is left as it was; draw sets it afresh.
    if (active ? (activeDrawn && thumbOffset == drawnThumbOffset) : !activeDrawn)
        return;
    if (!isShown())
        return;
    KeptCursor cursor(this);
    uint32_t length = getPageSize();
    suspendMouseInput();
    useBarColours();
    // The bar was drawn active: the old thumb is blanked and the new one written at +1, past the
    // first arrow. If the bar has turned inactive, both arrows are blanked too.
    if (activeDrawn) {
        if (length > 2) {
            putAt(drawnThumbOffset + 1, " ");
            if (active)
                putAt(thumbOffset + 1, "#");
        }
        if (!active && length >= 2) {
            putAt(0, " ");
            putAt(length - 1, " ");
        }
    } else if (length > 1) {
        putSymbolAt(0, firstArrowSymbol());
        putSymbolAt(length - 1, lastArrowSymbol());
        if (length > 2)
            putAt(thumbOffset + 1, "#");
    }
    resumeMouseInput();
    cursor.restore();
    activeDrawn = active;
    drawnThumbOffset = thumbOffset;
}

void ScrollBar::draw()
{
    // Recorded first, so that updateThumb compares against what this drawing shows.
    activeDrawn = (flags & kFlagEnabled) != 0 && total > 1;
    ObjetEcran::draw();
    thumbOffset = getThumbOffset(position);
    uint32_t length = getPageSize();
    if (length == 0)
        return;
    suspendMouseInput();
    useBarColours();
    if (length == 1) {
        putAt(0, " ");
    } else {
        if (activeDrawn)
            putSymbolAt(0, firstArrowSymbol());
        else
            putAt(0, " ");
        // The track between the arrows is blanked in one rectangle, whose corners come from
        // cellAt.
        ZoneEcran track;
        cellAt(1, &track.x1, &track.y1);
        cellAt(length - 2, &track.x2, &track.y2);
        paintBlanks(track);
        if (activeDrawn)
            putSymbolAt(length - 1, lastArrowSymbol());
        else
            putAt(length - 1, " ");
    }
    // A bar of two cells has arrows but no track, so no thumb.
    if (length > 2 && activeDrawn) {
        putAt(thumbOffset + 1, "#");
        drawnThumbOffset = thumbOffset;
    }
    resumeMouseInput();
}

void ScrollBar::handleEvent(Evenement* event)
{
    if (!hasFocus())
        return;
    // Mouse events are taken only while the bar is on screen.
    if (event->kind == Evenement::kKey)
        handleKey(event);
    else if (event->kind == Evenement::kMouse && isShown())
        handleMouse(event);
}

void ScrollBar::handleKey(Evenement* event)
{
    // Keys for the bar's axis come from the subclass.
    if (total < 2)
        return;
    int32_t key = event->getKey();
    uintptr_t next;
    if (key == lineForwardKey())
        next = getLineDownPosition();
    else if (key == lineBackKey())
        next = getLineUpPosition();
    else if (key == pageForwardKey())
        next = getPageDownPosition();
    else if (key == pageBackKey())
        next = getPageUpPosition();
    else
        return;
    // The key is consumed even when the position is already at an end and nothing moves.
    event->consume();
    if (next != position)
        setPosition(next, true);
}

// A press is followed through the events of the held button, read as they
// come; an arrow step waits so that holding the button repeats at a pace.
void ScrollBar::handleMouse(Evenement* event)
{
    // Each press starts idle; the loop runs on the events of the held button.
    int state = kTrackIdle;
    while (isMouseEventInside(event, 0, true)) {
        int column;
        int line;
        event->getMousePosition(&column, &line);
        uint32_t length = getPageSize();
        uintptr_t next = position;
        bool arrowStep = false;
        if (total > 1 && length > 1) {
            int32_t button = event->getMouseButton();
            int index = pointerIndex(column, line);
            // The arrow cells page nothing; they reset tracking, and a left press moves one line.
            if (index == 0) {
                state = kTrackIdle;
                if (button == kMouseButtonLeft) {
                    next = getLineUpPosition();
                    arrowStep = true;
                }
            } else if (index == (int)length - 1) {
                state = kTrackIdle;
                if (button == kMouseButtonLeft) {
                    next = getLineDownPosition();
                    arrowStep = true;
                }
            } else if (length != 2) {
                if (button == kMouseButtonLeft || button == kMouseButtonRight)
                    next = trackMouse((uint32_t)(index - 1), button == kMouseButtonRight, &state);
                else
                    state = kTrackIdle;
            }
        }
        if (next != position) {
            setPosition(next, true);
            // The pause follows only an arrow step that moved, so holding the arrow repeats at a
            // steady pace.
            if (arrowStep)
                pacingClock()->sleepMilliseconds(kMouseRepeatPauseMilliseconds);
        }
        // Once no further event comes, the press ends and the last event is consumed.
        if (!readEvent(event)) {
            event->consume();
            return;
        }
    }
}
