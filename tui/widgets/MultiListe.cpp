// MultiListe.cpp -- the selection of a list of many choices.
#include "tui/widgets/MultiListe.h"

#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/KeptCursor.h"
#include "tui/widgets/TypeAhead.h"

// handleEvent sets pendingMode before passing the event on, and Liste's moves then reach
// setCurrentItem, which applies it. lastMode remembers the mode of the previous move so ranges can
// continue.
MultiListe::MultiListe(int32_t givenCommand, const StringArray* givenItems, const ZoneEcran& givenZone,
                       CouleursEcran* givenColours)
    : Liste(givenCommand, givenItems, givenZone, givenColours), pendingMode(kSelectSingle),
      lastMode(kSelectSingle)
{
    resetSelection(items.getSize());
}

MultiListe::MultiListe(const StringArray* givenItems, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : Liste(givenItems, givenZone, givenColours), pendingMode(kSelectSingle), lastMode(kSelectSingle)
{
    resetSelection(items.getSize());
}

MultiListe::~MultiListe() {}

// Keeps one flag per item, with the first item selected; an empty list keeps no flags.
void MultiListe::resetSelection(size_t count)
{
    selection.removeAll();
    if (count == 0)
        return;
    selection.fill(false, count, 0);
    selection[0] = true;
}

void MultiListe::handleEvent(Evenement* event)
{
    if (!hasFocus())
        return;
    size_t count = items.getSize();
    if (event->kind == Evenement::kKey) {
        int32_t key = event->getKey();
        // Ctrl+A first moves the current item to 0 without touching the selection, then ranges to
        // the last item. After a move, selectRange clears the selection and inverts every item, so
        // all are selected. Hiding gives one draw only when the current item moves.
        if (key == kKeyCtrlA && count != 0) {
            clearTypeAhead();
            bool wasShown = isShown() && current != 0;
            if (wasShown)
                hide();
            if (current != 0) {
                pendingMode = kSelectMove;
                setCurrentItem(0);
            }
            pendingMode = kSelectRange;
            setCurrentItem(count - 1);
            if (wasShown)
                draw();
            event->consume();
            return;
        }
        // Space toggles the current item's flag without moving.
        if (key == kKeySpace) {
            clearTypeAhead();
            pendingMode = kSelectToggle;
            setCurrentItem(current);
            event->consume();
            return;
        }
    }
    if (event->kind == Evenement::kKey || event->kind == Evenement::kMouse) {
        bool isKey = event->kind == Evenement::kKey;
        int32_t key = event->getKey();
        // Printable keys pick single selection. Shift picks a range. Ctrl moves the current item
        // without changing the selection for keys, but toggles the clicked item for the mouse.
        // Anything else is a single selection.
        if (isKey && key >= 32 && key <= 255)
            pendingMode = kSelectSingle;
        else if (event->isShiftPressed())
            pendingMode = kSelectRange;
        else if (event->isCtrlPressed())
            pendingMode = isKey ? kSelectMove : kSelectToggleMove;
        else
            pendingMode = kSelectSingle;
    }
    Liste::handleEvent(event);
}

void MultiListe::insertItem(size_t index, const char* text)
{
    // Keeps the flags parallel to the items, using the same index check as Liste::insertItem so
    // both stay in step.
    if (index <= items.getSize())
        selection.insert(false, index);
    Liste::insertItem(index, text);
}

void MultiListe::removeItem(size_t index)
{
    if (index < items.getSize())
        selection.remove(index);
    Liste::removeItem(index);
}

void MultiListe::setItems(size_t count, const char* const* texts)
{
    // With null texts Liste adds no items, so no flags are kept either.
    resetSelection(texts != nullptr ? count : 0);
    Liste::setItems(count, texts);
}

bool MultiListe::clearSelection(size_t low, size_t high)
{
    bool outside = false;
    // Clears every flag and reports whether a selected one lay outside low to high;
    // clearSelection(0, 0) is used to clear all of them.
    for (size_t i = 0; i < selection.getSize(); ++i) {
        if (selection[i] && (i < low || i > high))
            outside = true;
        selection[i] = false;
    }
    return outside;
}

// The range from the anchor: while ranges follow each other the selection
// is one run whose far end from the current item is the anchor; inverting
// the items passed over grows or shrinks it, and the anchor and the new
// current item are selected again.
void MultiListe::selectRange(size_t index)
{
    size_t count = items.getSize();
    size_t former = current;
    size_t low = former < index ? former : index;
    size_t high = former < index ? index : former;
    current = index;
    size_t first = count;
    size_t last = count;
    bool stale = false;
    // After a previous range, the first and last selected items give the two ends of the run.
    if (lastMode == kSelectRange) {
        for (size_t i = 0; i < count; ++i)
            if (selection[i]) {
                if (first == count)
                    first = i;
                last = i;
            }
    } else {
        // Items selected outside the range would keep their colours.
        stale = clearSelection(low, high);
    }
    // With a run of 2 to 5 and current 5, moving to 7 inverts 5 to 7, and since last 5 < 7, item 5
    // is selected again, giving 2 to 7. Moving back from 5 to 3 inverts 3 to 5 and reselects 3,
    // giving 2 to 3.
    for (size_t i = low; i <= high; ++i)
        selection[i] = !selection[i];
    if (index < first && first < count)
        selection[first] = true;
    else if (last < index)
        selection[last] = true;
    selection[index] = true;
    // A scrolled view is already redrawn. When items outside the range were cleared, the whole
    // content is drawn; otherwise only low to high.
    if (scrollToCurrentItem() || !isShown())
        return;
    if (stale) {
        drawContent();
        return;
    }
    KeptCursor cursor(this);
    suspendMouseInput();
    for (size_t i = low; i <= high; ++i)
        drawItem(i, false);
    resumeMouseInput();
    cursor.restore();
}

void MultiListe::setCurrentItem(size_t index)
{
    size_t count = items.getSize();
    if (index >= count)
        return;
    size_t former = current;
    int32_t mode = pendingMode;
    if (mode == kSelectMove || mode == kSelectToggleMove) {
        if (mode == kSelectToggleMove)
            selection[index] = !selection[index];
        current = index;
        drawMovedCurrent(former, scrollToCurrentItem());
    } else if (mode == kSelectToggle) {
        selection[index] = !selection[index];
        if (isShown())
            drawItem(index, true);
    } else if (mode == kSelectRange) {
        selectRange(index);
    } else if (getSelectedCount() > 1 || !selection[former]) {
        clearSelection(0, 0);
        selection[index] = true;
        current = index;
        if (!scrollToCurrentItem() && isShown())
            drawContent();
    } else if (index != former) {
        selection[former] = false;
        selection[index] = true;
        current = index;
        drawMovedCurrent(former, scrollToCurrentItem());
    }
    // Recorded even when nothing changed, but not for an index past the end.
    lastMode = mode;
}

int MultiListe::getItemState(size_t index)
{
    // An index without a flag draws as plain.
    if (index >= selection.getSize())
        return kItemPlain;
    if (selection[index])
        return index == current ? kItemCurrentSelected : kItemSelected;
    return index == current ? kItemCurrent : kItemPlain;
}

BasicArray<unsigned long, unsigned long const> MultiListe::getSelectedIndexes() const
{
    BasicArray<unsigned long, unsigned long const> indexes;
    for (size_t i = 0; i < selection.getSize(); ++i)
        if (selection[i])
            indexes.add((unsigned long)i);
    return indexes;
}

size_t MultiListe::getSelectedCount() const
{
    size_t selected = 0;
    for (size_t i = 0; i < selection.getSize(); ++i)
        if (selection[i])
            ++selected;
    return selected;
}

void MultiListe::setSelection(const VirtualArray<unsigned long, unsigned long const>& indexes)
{
    size_t count = items.getSize();
    clearSelection(0, 0);
    size_t lastValid = 0;
    // Out-of-range indexes are skipped. The current item becomes the last valid index in the given
    // order, or 0 when there is none, and the whole list is redrawn unless the view scrolled.
    for (size_t i = 0; i < indexes.getSize(); ++i)
        if (indexes[i] < count) {
            selection[indexes[i]] = true;
            lastValid = indexes[i];
        }
    current = lastValid;
    if (!scrollToCurrentItem() && isShown())
        redraw();
}
