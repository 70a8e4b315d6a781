// Liste.cpp -- the list: its items and sizes, drawing, keys, type-ahead
// search and the mouse in the items.
#include "tui/widgets/Liste.h"

#include "foundation/NumberText.h"
#include "foundation/PacingClock.h"
#include "tui/screen/Clipboard.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/KeptCursor.h"
#include "tui/widgets/TypeAhead.h"

namespace {

// The smallest side and the preferred width and height a list gets from setUpSizes when it has no
// content width or no items.
const uint32_t kSmallestSide = 4;
const uint32_t kWidthWithoutContent = 10;
const uint32_t kHeightWithoutItems = 20;

// Relies on the Ctrl letter codes being consecutive from kKeyCtrlA, so 'C' gives kKeyCtrlA + 2.
int32_t ctrlKey(char letter)
{
    return kKeyCtrlA + (letter - 'A');
}

uint32_t displayWidth(const char* text)
{
    // A null text counts as zero columns wide everywhere the list measures items.
    return text == nullptr ? 0 : (uint32_t)stringDisplayWidth(text);
}

void pause()
{
    // Paces scrolling while the mouse is held on an edge, since followMouse moves one item or
    // column per event.
    pacingClock()->sleepMilliseconds(kMouseRepeatPauseMilliseconds);
}

}  // namespace

Liste::Liste(int32_t givenCommand, const StringArray* givenItems, const ZoneEcran& givenZone,
             CouleursEcran* givenColours)
    : ScrollObject(givenZone, givenColours), current(0), command(givenCommand),
      commandOnEnter(true), typeAhead(true)
{
    // The StringArray is copied by assignment; without items the list starts empty with item 0 as
    // current.
    if (givenItems != nullptr)
        items = *givenItems;
    setUpSizes(givenZone);
}

Liste::Liste(const StringArray* givenItems, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ScrollObject(givenZone, givenColours), current(0), command(0), commandOnEnter(false),
      typeAhead(true)
{
    if (givenItems != nullptr)
        items = *givenItems;
    setUpSizes(givenZone);
}

Liste::~Liste() {}

void Liste::setUpSizes(const ZoneEcran& givenZone)
{
    // Margins and content size are set for every zone; only the not-placed zone below also gets
    // grow weights and preferred sizes.
    setMargins(0, 0, 1, 1);
    updateContentSize(0);
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    if (!(givenZone == kEmpty))
        return;
    clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    setGrowWeights(kWeightNormal, kWeightNormal);
    minWidth = kSmallestSide;
    minHeight = kSmallestSide;
    uintptr_t columns = getContentColumns();
    // One column more than the widest item, so 12 columns of text prefer width 13; no content
    // prefers 10. The preferred height is one line per item, or 20 for an empty list.
    preferredWidth = columns == 0 ? kWidthWithoutContent : (uint32_t)columns + 1;
    preferredHeight = items.getSize() == 0 ? kHeightWithoutItems : (uint32_t)items.getSize();
}

// A placement may change the shown lines: the current item is brought back
// into view. The selection is left as it is.
void Liste::placeVertically(int line, int height)
{
    // Hidden during placement, so the scroll and the clamp below draw nothing; draw() then paints
    // once if the list was shown.
    bool wasShown = isShown();
    if (wasShown)
        hide();
    ScrollObject::placeVertically(line, height);
    // Clamps a current index left past the end, so current 7 in 5 items becomes 4.
    if (current >= items.getSize())
        current = items.getSize() == 0 ? 0 : items.getSize() - 1;
    if (items.getSize() != 0)
        scrollToCurrentItem();
    if (wasShown)
        draw();
}

void Liste::takeFocus(int entry)
{
    ScrollObject::takeFocus(entry);
    // Focus only changes the colour of the current item's bar, so only that item is drawn again.
    if (items.getSize() != 0 && isShown())
        drawItem(current, true);
}

void Liste::loseFocus()
{
    ScrollObject::loseFocus();
    if (items.getSize() != 0 && isShown())
        drawItem(current, true);
}

bool Liste::isEnabled()
{
    // An empty list reports itself disabled whatever its flag, so it cannot take the focus.
    return items.getSize() != 0 && ObjetEcran::isEnabled();
}

void Liste::enable()
{
    ScrollObject::enable();
    if (isShown())
        redraw();
}

void Liste::disable()
{
    ScrollObject::disable();
    if (isShown())
        redraw();
}

T_ColourRole Liste::getContentColour()
{
    return kColourListBackground;
}

void Liste::drawItem(size_t index, bool alone)
{
    uintptr_t first = firstShownLine();
    // The check `index < first` comes before the subtraction so the unsigned difference cannot
    // wrap. Items outside the shown lines or the items are not drawn.
    if (index < first || index - first >= shownLines() || index >= items.getSize())
        return;
    KeptCursor cursor(this);
    // Alone, the item is drawn with mouse input suspended and the cursor restored. When
    // drawContent draws the items, it does this once for all of them.
    if (alone)
        suspendMouseInput();
    const CouleursEcran& scheme = schemeInForce();
    T_ColourRole text = kColourListTextDisabled;
    T_ColourRole background = kColourListBackground;
    // A disabled list draws every item as disabled text on the plain background. Otherwise both
    // selected states use selected text, and a selected non-current item gets the selected
    // background. The current item gets the bar, whose colour depends on the focus.
    if ((flags & kFlagEnabled) != 0) {
        int state = getItemState(index);
        bool selected = state == kItemSelected || state == kItemCurrentSelected;
        text = selected ? kColourListSelectedText : kColourListText;
        if (state == kItemSelected)
            background = kColourListSelectedBackground;
        else if (state == kItemCurrent || state == kItemCurrentSelected)
            background = hasFocus() ? kColourListBarFocused : kColourListBar;
    }
    ZoneEcran area = getScreenZone();
    moveCursor(area.x1, area.y1 + (int)(index - first));
    setColours((int)scheme.get(text), (int)scheme.get(background));
    // printShownPart returns the column it reached, and the rest of the row is padded with spaces
    // so a shorter text clears the longer one before. With width 20 and 7 reached, 13 spaces are
    // printed.
    uint32_t reached = printShownPart(items[index], 0);
    uint32_t width = shownColumns();
    if (reached < width)
        printScreen("%*s", (int)(width - reached), "");
    if (alone) {
        resumeMouseInput();
        cursor.restore();
    }
}

void Liste::drawContent()
{
    ScrollObject::drawContent();
    KeptCursor cursor(this);
    suspendMouseInput();
    uintptr_t first = firstShownLine();
    uint32_t height = shownLines();
    uint32_t width = shownColumns();
    ZoneEcran area = getScreenZone();
    const CouleursEcran& scheme = schemeInForce();
    for (uint32_t row = 0; row < height; ++row) {
        // Rows past the last item are cleared with spaces in the plain list colours.
        if (first + row < items.getSize()) {
            drawItem(first + row, false);
            continue;
        }
        setColours((int)scheme.get(kColourListText), (int)scheme.get(kColourListBackground));
        moveCursor(area.x1, area.y1 + (int)row);
        if (width != 0)
            printScreen("%*s", (int)width, "");
    }
    resumeMouseInput();
    cursor.restore();
}

void Liste::drawMovedCurrent(size_t former, bool scrolled)
{
    // When the view scrolled, scrollToCurrentItem has already redrawn it, so only an unmoved view
    // needs the two items redrawn here.
    if (scrolled || !isShown())
        return;
    if (former != current)
        drawItem(former, true);
    drawItem(current, true);
}

bool Liste::scrollToCurrentItem()
{
    uintptr_t first = firstShownLine();
    uint32_t height = shownLines();
    // Not placed yet: nothing shows, nothing to bring into view.
    if (height == 0)
        return false;
    // The current item already shows, so the view is left alone.
    if (current >= first && current - first < height)
        return false;
    // Below the view, the item becomes the last shown line; above it, the first. With first 0,
    // height 10 and current 15, the target is 6, showing items 6 to 15.
    uintptr_t target = current >= first ? current + 1 - height : current;
    scrollVerticallyTo(target, true);
    return true;
}

int Liste::updateContentSize(uint32_t widthHint)
{
    uintptr_t columns = getContentColumns();
    // A hint only widens: hint 30 over 40 columns keeps 40. A zero hint measures from scratch,
    // giving 0 for an empty list.
    if (widthHint != 0) {
        if (widthHint > columns)
            columns = widthHint;
    } else {
        columns = 0;
        for (size_t i = 0; i < items.getSize(); ++i) {
            uint32_t width = displayWidth(items[i]);
            if (width > columns)
                columns = width;
        }
    }
    return setContentSize(items.getSize(), columns, true);
}

void Liste::drawContentUnlessRedrawn(int sizeResult)
{
    // Only the kContentUnchanged result leads to a draw here; any other result from setContentSize
    // is left without one.
    if (sizeResult == kContentUnchanged && isShown())
        drawContent();
}

void Liste::giveUpFocusWhenEmpty()
{
    if (items.getSize() != 0 || !hasFocus())
        return;
    // With a parent, the parent takes the focus away from this list; a list without a parent drops
    // the focus itself.
    if (parent != nullptr)
        parent->removeFocusFromChild(this, true);
    else
        loseFocus();
}

void Liste::insertItem(size_t index, const char* text)
{
    size_t count = items.getSize();
    // An index equal to the count appends.
    if (index > count)
        return;
    items.insert(text, index);
    // The same item stays current.
    if (count != 0 && current >= index)
        ++current;
    // A new item can only widen the content: nothing to measure again,
    // even for an empty text.
    uintptr_t columns = getContentColumns();
    uint32_t width = displayWidth(text);
    drawContentUnlessRedrawn(setContentSize(items.getSize(), width > columns ? width : columns, true));
}

void Liste::removeItem(size_t index)
{
    if (index >= items.getSize())
        return;
    uintptr_t widest = getContentColumns();
    // Re-measuring is needed only if the removed item was as wide as the content and no other item
    // reaches it. For widths 5, 9 and 9, removing one of the 9-wide items keeps 9 without
    // measuring.
    bool measure = displayWidth(items[index]) >= widest && !otherItemAtLeast(index, widest);
    items.remove(index);
    size_t count = items.getSize();
    if (count != 0) {
        // An earlier removal shifts current down one. Removing the current item leaves the index
        // on the next item, clamped to the last one.
        if (index < current)
            --current;
        if (current > count - 1)
            current = count - 1;
    } else {
        current = 0;
        giveUpFocusWhenEmpty();
    }
    // setContentSize keeps the old width when no measure is needed; updateContentSize(0) measures
    // all the remaining items.
    drawContentUnlessRedrawn(measure ? updateContentSize(0) : setContentSize(items.getSize(), widest, true));
}

// The content width is measured over all items again only when the widest
// one may have become narrower and no other is as wide.
void Liste::setItemText(size_t index, const char* text)
{
    if (index >= items.getSize())
        return;
    uintptr_t widest = getContentColumns();
    uint32_t before = displayWidth(items[index]);
    uint32_t after = displayWidth(text);
    items.setAt(text, index);
    // A wider text gives the new width as a hint. If the widest item narrowed and no other item is
    // as wide, the items are measured in full. A resize that reports a change returns without
    // drawing; otherwise only this item is drawn.
    bool measure = after > widest || (before == widest && after != widest && !otherItemAtLeast(index, widest));
    if (measure && updateContentSize(after > widest ? after : 0) != kContentUnchanged)
        return;
    if (isShown())
        drawItem(index, true);
}

void Liste::setItems(size_t count, const char* const* texts)
{
    // Every old item goes and item 0 becomes current. A null texts pointer with a non-zero count
    // leaves the list empty.
    items.removeAll();
    if (count != 0 && texts != nullptr)
        items.addItems(texts, count);
    current = 0;
    giveUpFocusWhenEmpty();
    drawContentUnlessRedrawn(updateContentSize(0));
}

// Rewriting or removing the rows of a long list one after the other, in
// either direction, narrows the widest items in turn: searching outwards
// from the changed item meets a still-wide neighbour at once, so a pass
// over n items costs n measures, not n times n.
bool Liste::otherItemAtLeast(size_t index, uintptr_t width) const
{
    size_t count = items.getSize();
    // Checks one item after, then one before, moving outwards until both ends are passed. Index 0
    // of 3 checks items 1 and 2; index 2 of 3 checks items 1 and 0.
    for (size_t distance = 1; distance <= index || index + distance < count; ++distance) {
        if (index + distance < count && displayWidth(items[index + distance]) >= width)
            return true;
        if (distance <= index && displayWidth(items[index - distance]) >= width)
            return true;
    }
    return false;
}

size_t Liste::insertItemSorted(const char* text)
{
    size_t index = items.insertPosition(text);
    // Goes through insertItem, so the current item and the content width are kept as for any
    // insert.
    insertItem(index, text);
    return index;
}

const char* Liste::getItem(size_t index) const
{
    return index < items.getSize() ? items[index] : nullptr;
}

bool Liste::findItem(const char* text, bool ignoreCase, size_t* start) const
{
    size_t from = start != nullptr ? *start : 0;
    size_t found = ignoreCase ? items.findNoCase(text, from) : items.find(text, from);
    // An index at or past the count means no match; *start is then left unchanged.
    if (found >= items.getSize())
        return false;
    if (start != nullptr)
        *start = found;
    return true;
}

void Liste::setCommand(int32_t newCommand)
{
    command = newCommand;
    // A command of 0 turns off the command on Enter and on a click.
    commandOnEnter = newCommand != 0;
}

void Liste::handleEvent(Evenement* event)
{
    // A list without the focus ignores every event, mouse events included.
    if (!hasFocus())
        return;
    if (event->kind == Evenement::kKey) {
        handleKey(event);
        return;
    }
    ScrollObject::handleEvent(event);
    // Any event other than a key ends the typed search.
    clearTypeAhead();
}

void Liste::handleKey(Evenement* event)
{
    int32_t key = event->getKey();
    size_t count = items.getSize();
    size_t page = shownLines();
    // With type-ahead on and items present, codes 32 to 255, space included, go to the search and
    // nothing else. With type-ahead off they fall through to ScrollObject.
    if (key >= 32 && key <= 255 && typeAhead && count != 0) {
        searchTypedText((char)key);
        event->consume();
        return;
    }
    clearTypeAhead();
    if (key == ctrlKey('C') || key == kKeyCtrlInsert) {
        // Ctrl+C and Ctrl+Insert copy the current item's text; an empty list copies nothing.
        if (count != 0)
            setClipboard(items[current]);
    } else if (key == kKeyEnter) {
        // Without a command Enter is left to the window.
        if (commandOnEnter)
            event->setCommand(command);
        // Returns without consuming, so the window still sees Enter, carrying the command only
        // when one is set.
        return;
    } else if (key == kKeyUp || key == ctrlKey('U')) {
        if (current > 0)
            setCurrentItem(current - 1);
    } else if (key == kKeyDown || key == ctrlKey('V')) {
        if (count != 0 && current != count - 1)
            setCurrentItem(current + 1);
    } else if (key == kKeyPageDown) {
        // With 50 items, a page of 10 and current 35, PageDown goes to 45; from 42 it goes to the
        // last item, 49. A list shorter than a page goes to its last item.
        if (count >= page && current < count - page)
            setCurrentItem(current + page);
        else if (count != 0)
            setCurrentItem(count - 1);
    } else if (key == kKeyPageUp) {
        // From 7 with a page of 10, PageUp goes to item 0.
        setCurrentItem(current > page ? current - page : 0);
    } else {
        // Other keys go to ScrollObject unconsumed here, and the event is not consumed below.
        ScrollObject::handleEvent(event);
        return;
    }
    event->consume();
}

// A new search skips the current item, so that one letter typed again and
// again steps through the items that begin with it; a longer text may
// still match the current item.
void Liste::searchTypedText(char character)
{
    bool fresh = addTypeAheadCharacter(character);
    const char* typed = typeAheadText();
    size_t length = typeAheadLength();
    size_t count = items.getSize();
    // A fresh search starts after the current item and skips it; a longer text starts at the
    // current item. With 5 items and current 2, a fresh search checks 3, 4, 0 and 1.
    size_t first = fresh ? current + 1 : current;
    for (size_t step = 0; step < count; ++step) {
        size_t index = (first + step) % count;
        if (fresh && index == current)
            continue;
        const char* item = items[index];
        // Typed characters are never zero: a shorter item differs at its end.
        if (item != nullptr && compareNoCase(item, typed, length) == 0) {
            setCurrentItem(index);
            return;
        }
    }
}

void Liste::handleContentMouse(Evenement* event)
{
    // One drag state lasts for the whole press; it starts unstarted with no direction known.
    T_ListDrag drag = { false, 0, 0, 0, 0 };
    // Follows events while isMouseEventInside accepts them with the left button. A failed
    // readEvent consumes the event and ends the press.
    while (isMouseEventInside(event, kMouseButtonLeft, true)) {
        if (!followMouse(event, &drag))
            return;
        if (!readEvent(event)) {
            event->consume();
            return;
        }
    }
}

// The pointer held on the first or last shown line, or column, after a
// move towards it scrolls one item, or one column, per event.
bool Liste::followMouse(Evenement* event, T_ListDrag* drag)
{
    size_t count = items.getSize();
    uint32_t width = shownColumns();
    uint32_t height = shownLines();
    // With nothing to point at, the event is consumed and the press goes on.
    if (count == 0 || width == 0 || height == 0) {
        event->consume();
        return true;
    }
    ZoneEcran area = getScreenZone();
    int column;
    int line;
    event->getMousePosition(&column, &line);
    int lastColumn = area.x1 + (int)width - 1;
    int lastLine = area.y1 + (int)height - 1;
    // The pointer is clamped into the shown area, so dragging past an edge acts on the edge line
    // or column.
    column = column < area.x1 ? area.x1 : column > lastColumn ? lastColumn : column;
    line = line < area.y1 ? area.y1 : line > lastLine ? lastLine : line;
    size_t item = firstShownLine() + (size_t)(line - area.y1);
    uintptr_t firstColumn = firstShownColumn();
    uintptr_t textColumn = firstColumn + (uintptr_t)(column - area.x1);

    // A change of item records the direction of the drag. When the pointer stays on the same item
    // on the last line after moving down, the next item is taken instead, which scrolls the view
    // one item per event; the first line works the same upwards.
    if (drag->started && item != drag->previousItem) {
        drag->vertical = item > drag->previousItem ? 1 : -1;
    } else if (drag->started) {
        if (line == lastLine && drag->vertical > 0 && item + 1 < count)
            ++item;
        else if (line == area.y1 && drag->vertical < 0 && item > 0)
            --item;
    }
    bool edgeMove = false;
    // The same edge stepping applies to columns. firstColumn moves with textColumn so the view
    // scrolls by one column.
    if (drag->started && textColumn != drag->previousColumn) {
        drag->horizontal = textColumn > drag->previousColumn ? 1 : -1;
    } else if (drag->started) {
        uintptr_t columns = getContentColumns();
        if (column == lastColumn && drag->horizontal > 0 && textColumn + 1 < columns) {
            ++textColumn;
            ++firstColumn;
            edgeMove = true;
        } else if (column == area.x1 && drag->horizontal < 0 && textColumn > 0) {
            --textColumn;
            --firstColumn;
            edgeMove = true;
        }
    }
    // Worked out before the previous item is overwritten, so an unchanged item does not set the
    // current item again.
    bool sameItem = drag->started && item == drag->previousItem;
    drag->started = true;
    drag->previousItem = item;
    drag->previousColumn = textColumn;

    // An item past the count is a blank row below the items; such a row and an unchanged item can
    // only scroll sideways.
    if (item >= count || sameItem) {
        if (edgeMove) {
            scrollHorizontallyTo(firstColumn, true);
            pause();
        }
    } else if (!edgeMove) {
        setCurrentItem(item);
        // A pause on the first or last shown line paces the vertical edge scrolling.
        if (line == area.y1 || line == lastLine)
            pause();
    } else {
        // Moving the current item and scrolling sideways are done hidden, so the list is drawn
        // once.
        bool wasShown = isShown();
        if (wasShown)
            hide();
        setCurrentItem(item);
        scrollHorizontallyTo(firstColumn, true);
        if (wasShown)
            draw();
        pause();
    }
    // An event with a non-zero click count on an item sets the command and returns false without
    // consuming, which ends the press loop so the command goes on.
    if (item < count && event->getClickCount() != 0 && commandOnEnter) {
        event->setCommand(command);
        return false;
    }
    event->consume();
    return true;
}
