// Groupe.cpp -- the group of several children: focus moves, placement
// through the layout, drawing order, events and removal.
#include "tui/toolkit/Groupe.h"

#include "tui/screen/InputEvents.h"
#include "tui/toolkit/Layout.h"

// One line or column of margin on every side; the layout is attached to this group before any
// child is added.
Groupe::Groupe(Layout* givenLayout, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : Container(givenZone, givenColours), currentIndex(kNoChild), previousIndex(kNoChild),
      layout(givenLayout)
{
    setMargins(1, 1, 1, 1);
    if (layout != nullptr)
        layout->attach(this);
}

// The children go while the group is still whole: a window restores what
// it covered through its parents' places.
Groupe::~Groupe()
{
    if (isShown())
        hide();
    // The layout is deleted before the children are removed.
    delete layout;
    layout = nullptr;
    children.removeAll();
}

void Groupe::resetLayout()
{
    if (layout != nullptr)
        layout->reset();
}

// Compares pointers and returns the first match.
long Groupe::indexOf(ObjetEcran* child) const
{
    for (size_t i = 0; i < children.getSize(); ++i)
        if (children[i] == child)
            return (long)i;
    return kNoChild;
}

void Groupe::placeHorizontally(int column, int width)
{
    if (layout != nullptr)
        layout->placeHorizontally(column, width);
    else
        defaultPlaceHorizontally(column, width);
}

void Groupe::placeVertically(int line, int height)
{
    if (layout != nullptr)
        layout->placeVertically(line, height);
    else
        defaultPlaceVertically(line, height);
}

// Clears the group's own placement and the layout's state, then resets every child in turn.
void Groupe::resetPlacement()
{
    ObjetEcran::resetPlacement();
    resetLayout();
    for (size_t i = 0; i < children.getSize(); ++i)
        children[i]->resetPlacement();
}

// Each size query asks the layout, or the default rules without one, and passes the answer through
// the group's clamp.
uint32_t Groupe::getMinWidth()
{
    return clampWidth(layout != nullptr ? layout->minimumWidth() : defaultMinWidth());
}

uint32_t Groupe::getMinHeight()
{
    return clampHeight(layout != nullptr ? layout->minimumHeight() : defaultMinHeight());
}

uint32_t Groupe::getMaxWidth()
{
    return clampWidth(layout != nullptr ? layout->maximumWidth() : defaultMaxWidth());
}

uint32_t Groupe::getMaxHeight()
{
    return clampHeight(layout != nullptr ? layout->maximumHeight() : defaultMaxHeight());
}

uint32_t Groupe::getPreferredWidth()
{
    return clampWidth(layout != nullptr ? layout->preferredWidth() : defaultPreferredWidth());
}

uint32_t Groupe::getPreferredHeight()
{
    return clampHeight(layout != nullptr ? layout->preferredHeight() : defaultPreferredHeight());
}

// kFocusThisOnly focuses the group alone. The other entries choose a child: the last enabled one,
// the first enabled one, or else the current or previous child, falling back to the first enabled
// child. previousIndex is cleared afterwards, so a remembered child is used only once.
void Groupe::takeFocus(int entry)
{
    ObjetEcran::takeFocus(entry);
    if (entry == kFocusThisOnly)
        return;
    if (entry == kFocusLastEnabled) {
        focusPrevious(true);
    } else if (entry == kFocusFirstEnabled) {
        focusNext(true);
    } else {
        // The qualified call reads the group's own bounds-checked index, not a derived class's
        // answer.
        long last = Groupe::getCurrentIndex() != kNoChild ? Groupe::getCurrentIndex() : getPreviousIndex();
        if (last == kNoChild || !giveFocusToChild(children[(size_t)last], kFocusLastFocused))
            focusNext(true);
    }
    previousIndex = kNoChild;
}

void Groupe::dropCurrentChild()
{
    if (Groupe::getCurrentIndex() == kNoChild)
        return;
    // The indices change before the child is told, so while the child loses focus the group
    // already has no current child.
    previousIndex = currentIndex;
    currentIndex = kNoChild;
    children[(size_t)previousIndex]->loseFocus();
}

void Groupe::loseFocus()
{
    ObjetEcran::loseFocus();
    dropCurrentChild();
}

// Needs the group's own flag and at least one enabled child, so an empty group is never enabled.
bool Groupe::isEnabled()
{
    if ((flags & kFlagEnabled) == 0)
        return false;
    for (size_t i = 0; i < children.getSize(); ++i)
        if (children[i]->isEnabled())
            return true;
    return false;
}

bool Groupe::isChildEnabled(ObjetEcran* object)
{
    if (object == this)
        return ObjetEcran::isChildEnabled(object);
    if (object == nullptr || (flags & kFlagEnabled) == 0)
        return false;
    for (size_t i = 0; i < children.getSize(); ++i)
        if (children[i]->isChildEnabled(object))
            return true;
    return false;
}

// Finds the child whose subtree holds the object and takes focus from any other current child. It
// makes that child current and focuses the group alone. It then recurses into the child, so every
// level down to the object is focused. Returns false when the group is disabled or the object is
// not found.
bool Groupe::giveFocusToChild(ObjetEcran* object, int entry)
{
    if (object == this)
        return ObjetEcran::giveFocusToChild(object, entry);
    if (object == nullptr || (flags & kFlagEnabled) == 0)
        return false;
    for (size_t i = 0; i < children.getSize(); ++i) {
        if (!children[i]->isChildEnabled(object))
            continue;
        long current = Groupe::getCurrentIndex();
        if (current != kNoChild && current != (long)i)
            children[(size_t)current]->loseFocus();
        currentIndex = (long)i;
        previousIndex = kNoChild;
        if (!hasFocus())
            takeFocus(kFocusThisOnly);
        children[i]->giveFocusToChild(object, entry);
        return true;
    }
    return false;
}

// The child that held the object becomes the previous one. Without keepOwnFocus the group loses
// its own focus as well.
bool Groupe::removeFocusFromChild(ObjetEcran* object, bool keepOwnFocus)
{
    if (object == this)
        return ObjetEcran::removeFocusFromChild(object, keepOwnFocus);
    for (size_t i = 0; i < children.getSize(); ++i) {
        if (!children[i]->removeFocusFromChild(object, keepOwnFocus))
            continue;
        if (Groupe::getCurrentIndex() == (long)i) {
            previousIndex = currentIndex;
            currentIndex = kNoChild;
        }
        if (!keepOwnFocus && hasFocus())
            loseFocus();
        return true;
    }
    return false;
}

ObjetEcran* Groupe::getFocusedObject()
{
    long current = Groupe::getCurrentIndex();
    return current != kNoChild ? children[(size_t)current] : nullptr;
}

bool Groupe::enableChild(ObjetEcran* object)
{
    if (object == this)
        return ObjetEcran::enableChild(object);
    // Nothing below a disabled group can be enabled.
    if ((flags & kFlagEnabled) == 0)
        return false;
    for (size_t i = 0; i < children.getSize(); ++i)
        if (children[i]->enableChild(object))
            return true;
    return false;
}

// Unlike enableChild, this works in a disabled group. It forgets the child as current or previous.
bool Groupe::disableChild(ObjetEcran* object)
{
    if (object == this)
        return ObjetEcran::disableChild(object);
    for (size_t i = 0; i < children.getSize(); ++i) {
        if (!children[i]->disableChild(object))
            continue;
        if (currentIndex == (long)i)
            currentIndex = kNoChild;
        if (previousIndex == (long)i)
            previousIndex = kNoChild;
        return true;
    }
    return false;
}

void Groupe::enable()
{
    // Sets the flag and then enables every child.
    setFlags(kFlagEnabled);
    for (size_t i = 0; i < children.getSize(); ++i)
        children[i]->enable();
}

void Groupe::disable()
{
    ObjetEcran::disable();
    // The current child loses the focus before the children are disabled.
    dropCurrentChild();
    for (size_t i = 0; i < children.getSize(); ++i)
        children[i]->disable();
}

void Groupe::setShown(bool shown)
{
    ObjetEcran::setShown(shown);
    for (size_t i = 0; i < children.getSize(); ++i)
        children[i]->setShown(shown);
}

// The focused child comes last, so that the cursor ends up in it.
void Groupe::draw()
{
    ObjetEcran::draw();
    long current = Groupe::getCurrentIndex();
    for (size_t i = 0; i < children.getSize(); ++i)
        if ((long)i != current)
            children[i]->draw();
    if (current != kNoChild)
        children[(size_t)current]->draw();
}

// Hides in the reverse of the order of addition: later children are hidden first, and the group
// itself last.
void Groupe::hide()
{
    for (size_t i = children.getSize(); i > 0; --i)
        children[i - 1]->hide();
    ObjetEcran::hide();
}

// The current child sees the event first. A mouse event it leaves is
// tracked while it stays inside the group: the focus follows the pointer
// from child to child.
void Groupe::handleEvent(Evenement* event)
{
    // Only the focused group handles events.
    if (!hasFocus())
        return;
    ObjetEcran* current = getFocusedObject();
    if (current != nullptr)
        current->handleEvent(event);
    if (event->kind != Evenement::kMouse)
        return;
    // Tracks the mouse while its events stay inside the group. The focus leaves a child the
    // pointer has left and goes to the first enabled child under the pointer. The event goes to
    // the focused child, and the loop stops when that child changes the event's kind or no further
    // event is read.
    while (isMouseEventInside(event, 0, true)) {
        int column;
        int line;
        event->getMousePosition(&column, &line);
        current = getFocusedObject();
        if (current != nullptr && !current->getScreenZone().contains(column, line))
            removeFocusFromChild(current, true);
        if (getFocusedObject() == nullptr) {
            for (size_t i = 0; i < children.getSize(); ++i) {
                if (children[i]->isEnabled() && children[i]->getScreenZone().contains(column, line)) {
                    giveFocusToChild(children[i], kFocusThisOnly);
                    break;
                }
            }
        }
        current = getFocusedObject();
        if (current != nullptr) {
            current->handleEvent(event);
            if (event->kind != Evenement::kMouse)
                break;
        }
        if (!readEvent(event))
            break;
    }
}

bool Groupe::addChild(ObjetEcran* child)
{
    // Always succeeds. The layout is reset so that sizes are computed again with the new child.
    child->setParent(this);
    children.add(child);
    resetLayout();
    return true;
}

// Removing the focused child moves the focus on to the next enabled child,
// or back to the one before when it was the last.
bool Groupe::removeChild(ObjetEcran* child)
{
    long removed = indexOf(child);
    if (removed == kNoChild) {
        // An unknown child still resets the layout.
        resetLayout();
        return false;
    }
    // Indices above the removed one shift down by one: removing 1 while 3 is current makes 2
    // current. The current index moves only while the group is focused and enabled.
    bool focusedGroup = hasFocus() && (flags & kFlagEnabled) != 0;
    bool wasCurrent = focusedGroup && removed == currentIndex;
    if (focusedGroup) {
        if (removed == currentIndex)
            currentIndex = kNoChild;
        else if (currentIndex != kNoChild && removed < currentIndex)
            --currentIndex;
    }
    children.remove((size_t)removed);
    if (wasCurrent) {
        // The current index is already cleared, so both calls scan from an end:
        // focusPrevious(true) takes the last enabled child, focusNext(true) the first.
        if ((size_t)removed == children.getSize())
            focusPrevious(true);
        else
            focusNext(true);
    }
    // The previous index is adjusted whether or not the group has the focus.
    if (previousIndex == removed)
        previousIndex = kNoChild;
    else if (previousIndex != kNoChild && previousIndex > removed)
        --previousIndex;
    resetLayout();
    return true;
}

ObjetEcran* Groupe::getChild(size_t index)
{
    return index < children.getSize() ? children[index] : nullptr;
}

size_t Groupe::getChildCount()
{
    return children.getSize();
}

long Groupe::getCurrentIndex()
{
    // Checked against the current size, so an index left after a removal reads as kNoChild.
    return currentIndex >= 0 && (size_t)currentIndex < children.getSize() ? currentIndex : kNoChild;
}

long Groupe::getPreviousIndex()
{
    return previousIndex >= 0 && (size_t)previousIndex < children.getSize() ? previousIndex : kNoChild;
}

bool Groupe::focusNext(bool fromStart)
{
    long current = Groupe::getCurrentIndex();
    // For example, with current 2 of five children and fromStart false, only children 3 and 4 are
    // tried. The child is entered at its first enabled child.
    size_t first = fromStart || current == kNoChild ? 0 : (size_t)current + 1;
    for (size_t i = first; i < children.getSize(); ++i) {
        if (children[i]->isEnabled()) {
            giveFocusToChild(children[i], kFocusFirstEnabled);
            return true;
        }
    }
    return false;
}

bool Groupe::focusPrevious(bool fromEnd)
{
    long current = Groupe::getCurrentIndex();
    // The child found is entered at its last enabled child.
    size_t end = fromEnd || current == kNoChild ? children.getSize() : (size_t)current;
    for (size_t i = end; i > 0; --i) {
        if (children[i - 1]->isEnabled()) {
            giveFocusToChild(children[i - 1], kFocusLastEnabled);
            return true;
        }
    }
    return false;
}

// Each default answer is the base object's own rule.
uint32_t Groupe::defaultMinWidth() { return ObjetEcran::getMinWidth(); }
uint32_t Groupe::defaultMinHeight() { return ObjetEcran::getMinHeight(); }
uint32_t Groupe::defaultMaxWidth() { return ObjetEcran::getMaxWidth(); }
uint32_t Groupe::defaultMaxHeight() { return ObjetEcran::getMaxHeight(); }
uint32_t Groupe::defaultPreferredWidth() { return ObjetEcran::getPreferredWidth(); }
uint32_t Groupe::defaultPreferredHeight() { return ObjetEcran::getPreferredHeight(); }

void Groupe::defaultPlaceHorizontally(int column, int width)
{
    ObjetEcran::placeHorizontally(column, width);
}

void Groupe::defaultPlaceVertically(int line, int height)
{
    ObjetEcran::placeVertically(line, height);
}
