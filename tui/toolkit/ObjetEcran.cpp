// ObjetEcran.cpp -- the base screen object: construction, placement, sizes,
// the focus chain and the modal loop.
#include "tui/toolkit/ObjetEcran.h"

#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"

namespace {

uint32_t screenWidth()
{
    ZoneEcran screen = getScreenZone();
    // Coordinates are inclusive: x1 1 and x2 80 give 80.
    return (uint32_t)(screen.x2 - screen.x1 + 1);
}

uint32_t screenHeight()
{
    ZoneEcran screen = getScreenZone();
    return (uint32_t)(screen.y2 - screen.y1 + 1);
}

uint32_t lengthOf(int first, int last)
{
    // The empty zone, 1 to 0, gives 0.
    return last >= first ? (uint32_t)(last - first + 1) : 0;
}

// The base placement on one axis: a fixed or never-growing object keeps its
// preferred length and moves by its alignment; nothing goes past the
// screen's edge; a length is at least 1.
void placeOnAxis(int* first, int* last, int position, int length, uint8_t weight,
                 uint32_t preferred, bool centred, bool atEnd, uint32_t screen)
{
    // Example: length 30, preferred 20, aligned at the end: position moves by 10 and length
    // becomes 20. A normal or never-shrinking weight takes the whole length.
    if ((weight == kWeightFixed || weight == kWeightNeverGrows) && length > 0 &&
        (uint32_t)length > preferred) {
        int difference = length - (int)preferred;
        if (centred)
            position += difference / 2;
        else if (atEnd)
            position += difference;
        length = (int)preferred;
    }
    // Example: screen 80, position 75, length 10 gives length 6, ending at 80.
    if ((long)position + length - 1 > (long)screen)
        length = (int)screen - position + 1;
    // A zero or negative length becomes 1, so last equals first.
    if (length <= 0)
        length = 1;
    *first = position;
    *last = position + length - 1;
}

// The preferred length rule of one axis; returns the new preferred length.
uint32_t preferOnAxis(uint32_t length, uint8_t weight, uint32_t* minimum, uint32_t* preferred,
                      uint32_t* maximum, uint32_t screen)
{
    const uint32_t kLongest = 1024;
    // A length beyond the screen is cut to it unless the maximum is the kSizeOfScreen marker. The
    // preferred length is capped at 1024 either way.
    if (length > screen && *maximum != kSizeOfScreen)
        length = screen;
    *preferred = length < kLongest ? length : kLongest;
    // A fixed or never-growing object cannot grow past its preferred length, and a smaller maximum
    // is raised to it. Example: maximum 50 and a new preferred 60 give maximum 60.
    if (weight == kWeightFixed || weight == kWeightNeverGrows || *maximum < *preferred)
        *maximum = *preferred;
    // Likewise, a fixed or never-shrinking object's minimum follows the preferred length, and a
    // larger minimum is lowered to it.
    if (weight == kWeightFixed || weight == kWeightNeverShrinks || *minimum > *preferred)
        *minimum = *preferred;
    return *preferred;
}

// A minimum on one axis, cut to the screen; the preferred length and the
// stored maximum are raised to it.
void limitFromBelow(uint32_t length, uint32_t screen, uint32_t* minimum, uint32_t* preferred,
                    uint32_t* maximum)
{
    *minimum = length < screen ? length : screen;
    // Example: length 100 on an 80-column screen gives minimum 80. A preferred 60 then becomes 80,
    // as does a stored maximum below 80.
    if (*preferred < *minimum)
        *preferred = *minimum;
    if (*maximum < *minimum)
        *maximum = *minimum;
}

// A maximum on one axis (the screen's when larger than it, unless it
// stands for the screen); the preferred length and the minimum are lowered
// to it. Returns the screen's length.
uint32_t limitFromAbove(uint32_t length, uint32_t screen, uint32_t* minimum, uint32_t* preferred,
                        uint32_t* maximum)
{
    *maximum = length != kSizeOfScreen && length > screen ? screen : length;
    // The kSizeOfScreen marker is kept in the stored maximum but counts as the screen's length
    // when lowering.
    uint32_t limit = *maximum == kSizeOfScreen ? screen : *maximum;
    if (*preferred > limit)
        *preferred = limit;
    if (*minimum > limit)
        *minimum = limit;
    return screen;
}

}  // namespace

ObjetEcran::ObjetEcran(const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : parent(nullptr), colours(givenColours), zone(givenZone), minWidth(1), minHeight(1),
      preferredWidth(lengthOf(givenZone.x1, givenZone.x2)),
      preferredHeight(lengthOf(givenZone.y1, givenZone.y2)), maxWidth(kSizeOfScreen),
      maxHeight(kSizeOfScreen), horizontalWeight(kWeightNormal), verticalWeight(kWeightNormal),
      flags(kFlagEnabled)
{
    for (uint8_t& margin : margins)
        margin = 0;
    // A zone larger than the screen is cut to the screen's size from its first corner.
    if (preferredWidth > screenWidth()) {
        preferredWidth = screenWidth();
        zone.x2 = zone.x1 + (int)preferredWidth - 1;
    }
    if (preferredHeight > screenHeight()) {
        preferredHeight = screenHeight();
        zone.y2 = zone.y1 + (int)preferredHeight - 1;
    }
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    // A real zone makes a fixed object, with minimum, preferred and maximum equal. The empty zone
    // keeps it flexible with normal weights, for a layout to size.
    if (givenZone != kEmpty) {
        // A zone with x2 before x1 that is not the empty one still gets a length of 1.
        if (preferredWidth == 0)
            preferredWidth = 1;
        if (preferredHeight == 0)
            preferredHeight = 1;
        minWidth = maxWidth = preferredWidth;
        minHeight = maxHeight = preferredHeight;
        horizontalWeight = verticalWeight = kWeightFixed;
    }
}

ObjetEcran::~ObjetEcran()
{
    // The object owns its colours; it may have none, and then it uses its parent's.
    delete colours;
}

void ObjetEcran::placeHorizontally(int column, int width)
{
    placeOnAxis(&zone.x1, &zone.x2, column, width, horizontalWeight, getPreferredWidth(),
                (flags & kFlagCentreHorizontally) != 0, (flags & kFlagAlignRight) != 0, screenWidth());
}

void ObjetEcran::placeVertically(int line, int height)
{
    placeOnAxis(&zone.y1, &zone.y2, line, height, verticalWeight, getPreferredHeight(),
                (flags & kFlagCentreVertically) != 0, (flags & kFlagAlignBottom) != 0, screenHeight());
}

void ObjetEcran::resetPlacement()
{
    // This is the empty zone that placement and the constructors test for.
    zone.x1 = zone.y1 = 1;
    zone.x2 = zone.y2 = 0;
    clearFlags(kFlagShown);
}

uint32_t ObjetEcran::getMinWidth() { return minWidth; }
uint32_t ObjetEcran::getMinHeight() { return minHeight; }

uint32_t ObjetEcran::getMaxWidth()
{
    // The kSizeOfScreen marker resolves to the current screen width.
    return maxWidth == kSizeOfScreen ? screenWidth() : maxWidth;
}

uint32_t ObjetEcran::getMaxHeight()
{
    return maxHeight == kSizeOfScreen ? screenHeight() : maxHeight;
}

uint32_t ObjetEcran::getPreferredWidth() { return preferredWidth; }
uint32_t ObjetEcran::getPreferredHeight() { return preferredHeight; }

void ObjetEcran::setParent(ObjetEcran* newParent)
{
    parent = newParent;
}

bool ObjetEcran::hasFocus()
{
    return (flags & kFlagFocused) != 0;
}

// Taking the focus climbs to the top: each container on the way drops its
// former focused child and records the path down to this object.
void ObjetEcran::takeFocus(int entry)
{
    // The flag is set first; an object without a parent just marks itself.
    setFlags(kFlagFocused);
    if (parent == nullptr)
        return;
    ObjetEcran* focused = parent->getFocusedObject();
    // The parent drops its former focused child but keeps its own focus.
    if (focused != nullptr && focused != this)
        parent->removeFocusFromChild(focused, true);
    // The parent is focused with kFocusThisOnly, so it does not refocus its last child before this
    // one.
    if (!parent->hasFocus())
        parent->takeFocus(kFocusThisOnly);
    // The parent records this object as its focused child.
    if (parent->getFocusedObject() != this)
        parent->giveFocusToChild(this, kFocusThisOnly);
}

void ObjetEcran::loseFocus()
{
    clearFlags(kFlagFocused);
}

bool ObjetEcran::isEnabled()
{
    return (flags & kFlagEnabled) != 0;
}

bool ObjetEcran::isChildEnabled(ObjetEcran* object)
{
    return object == this && isEnabled();
}

bool ObjetEcran::giveFocusToChild(ObjetEcran* object, int entry)
{
    // A plain object gives focus only to itself, and only while enabled.
    if (object != this || !isEnabled())
        return false;
    takeFocus(entry);
    return true;
}

bool ObjetEcran::removeFocusFromChild(ObjetEcran* object, bool keepOwnFocus)
{
    if (object != this)
        return false;
    loseFocus();
    return true;
}

ObjetEcran* ObjetEcran::getFocusedObject()
{
    return hasFocus() ? this : nullptr;
}

bool ObjetEcran::enableChild(ObjetEcran* object)
{
    if (object != this)
        return false;
    enable();
    return true;
}

bool ObjetEcran::disableChild(ObjetEcran* object)
{
    if (object != this)
        return false;
    disable();
    return true;
}

void ObjetEcran::enable()
{
    setFlags(kFlagEnabled);
}

void ObjetEcran::disable()
{
    // The focus goes before the enabled flag.
    if (hasFocus())
        loseFocus();
    clearFlags(kFlagEnabled);
}

void ObjetEcran::setShown(bool shown)
{
    if (shown)
        setFlags(kFlagShown);
    else
        clearFlags(kFlagShown);
}

void ObjetEcran::draw()
{
    setFlags(kFlagShown);
}

void ObjetEcran::hide()
{
    clearFlags(kFlagShown);
}

void ObjetEcran::drawContent()
{
    draw();
}

void ObjetEcran::handleEvent(Evenement* event) {}

void ObjetEcran::setZone(const ZoneEcran& newZone)
{
    // The object is hidden while still at its old zone and drawn again only if it was shown.
    // Widths come from inclusive coordinates.
    bool wasShown = isShown();
    if (wasShown)
        hide();
    resetPlacement();
    placeHorizontally(newZone.x1, newZone.x2 - newZone.x1 + 1);
    placeVertically(newZone.y1, newZone.y2 - newZone.y1 + 1);
    if (wasShown)
        draw();
}

ZoneEcran ObjetEcran::getScreenZone() const
{
    ZoneEcran result = zone;
    // The zone is moved by each ancestor's top-left corner in turn, up to the root.
    for (const ObjetEcran* above = parent; above != nullptr; above = above->parent) {
        ZoneEcran moved;
        moved.offsetBy(above->zone.x1, above->zone.y1, result);
        result = moved;
    }
    return result;
}

void ObjetEcran::setMinWidth(uint32_t width)
{
    limitFromBelow(width, screenWidth(), &minWidth, &preferredWidth, &maxWidth);
}

void ObjetEcran::setMinHeight(uint32_t height)
{
    limitFromBelow(height, screenHeight(), &minHeight, &preferredHeight, &maxHeight);
}

uint32_t ObjetEcran::setMaxWidth(uint32_t width)
{
    return limitFromAbove(width, screenWidth(), &minWidth, &preferredWidth, &maxWidth);
}

uint32_t ObjetEcran::setMaxHeight(uint32_t height)
{
    return limitFromAbove(height, screenHeight(), &minHeight, &preferredHeight, &maxHeight);
}

uint32_t ObjetEcran::setPreferredWidth(uint32_t width)
{
    return preferOnAxis(width, horizontalWeight, &minWidth, &preferredWidth, &maxWidth, screenWidth());
}

uint32_t ObjetEcran::setPreferredHeight(uint32_t height)
{
    return preferOnAxis(height, verticalWeight, &minHeight, &preferredHeight, &maxHeight,
                        screenHeight());
}

// The stored bounds, never the virtual getters: a group's getters clamp
// through these.
uint32_t ObjetEcran::clampWidth(uint32_t width)
{
    if (width < minWidth)
        width = minWidth;
    uint32_t limit = ObjetEcran::getMaxWidth();
    // A maximum of 0 means no upper clamp.
    if (limit != 0 && width > limit)
        width = limit;
    return width;
}

uint32_t ObjetEcran::clampHeight(uint32_t height)
{
    if (height < minHeight)
        height = minHeight;
    uint32_t limit = ObjetEcran::getMaxHeight();
    if (limit != 0 && height > limit)
        height = limit;
    return height;
}

CouleursEcran* ObjetEcran::getColours()
{
    if (colours != nullptr)
        return colours;
    // Colours are inherited up the parent chain; schemeInForce uses the defaults when none is
    // found.
    return parent != nullptr ? parent->getColours() : nullptr;
}

const CouleursEcran& ObjetEcran::schemeInForce()
{
    CouleursEcran* scheme = getColours();
    return scheme != nullptr ? *scheme : CouleursEcran::defaults();
}

ObjetEcran* ObjetEcran::getFocusedLeaf()
{
    ObjetEcran* object = this;
    for (;;) {
        ObjetEcran* next = object->getFocusedObject();
        // A container with no focused child is the leaf only when it has the focus itself.
        if (next == nullptr)
            return object->hasFocus() ? object : nullptr;
        // A plain object returns itself from getFocusedObject, which ends the descent.
        if (next == object)
            return object;
        object = next;
    }
}

bool ObjetEcran::isOnFocusPath(ObjetEcran* object)
{
    ObjetEcran* step = this;
    while (step != nullptr) {
        if (step == object)
            return true;
        ObjetEcran* next = step->getFocusedObject();
        // The path has reached a plain object other than the one sought.
        if (next == step)
            return false;
        step = next;
    }
    return false;
}

void ObjetEcran::redraw()
{
    // A focused object, or a hidden cursor, needs only the draw. Otherwise the cursor is put back
    // where it was, with mouse input suspended around the move.
    if (hasFocus() || getCursorShape() == kCursorHidden) {
        draw();
        return;
    }
    int column;
    int line;
    getCursorPosition(&column, &line);
    draw();
    suspendMouseInput();
    moveCursor(column, line);
    resumeMouseInput();
}

bool ObjetEcran::isMouseEventInside(Evenement* event, int32_t button, bool acceptDoubleClick)
{
    if (event->kind != Evenement::kMouse) {
        // A non-mouse event is pushed back for the next read, and the false return ends the
        // caller's tracking loop.
        event->pushBack();
        return false;
    }
    int column;
    int line;
    event->getMousePosition(&column, &line);
    if (!getScreenZone().contains(column, line))
        return false;
    bool acceptedDouble = acceptDoubleClick && event->getClickCount() != 0;
    // Button 0 accepts any button. A wrong button is consumed unless a double click is accepted.
    if (button != 0 && event->getMouseButton() != button && !acceptedDouble) {
        event->consume();
        return false;
    }
    return true;
}

int32_t ObjetEcran::runEventLoop()
{
    Evenement event;
    do {
        // The focus is checked on every pass, since handling an event may move it away.
        if (!hasFocus()) {
            if (parent != nullptr)
                parent->giveFocusToChild(this, kFocusThisOnly);
            else
                takeFocus(kFocusThisOnly);
        }
        waitEvent(&event);
        handleEvent(&event);
    } while (event.kind != Evenement::kCommand);
    return event.getCommand();
}

void ObjetEcran::setMargins(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right)
{
    // The stored order is top, left, bottom, right.
    margins[0] = top;
    margins[1] = left;
    margins[2] = bottom;
    margins[3] = right;
}
