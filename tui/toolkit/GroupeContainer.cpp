// GroupeContainer.cpp -- the one-content wrapper.
#include "tui/toolkit/GroupeContainer.h"

#include "tui/screen/InputEvents.h"

GroupeContainer::GroupeContainer(ObjetEcran* givenContent, const ZoneEcran& givenZone,
                                 CouleursEcran* givenColours)
    : Container(givenZone, givenColours), content(givenContent)
{
    // A null content is allowed; every method below checks for it before passing a call on.
    if (content != nullptr)
        content->setParent(this);
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    // The empty zone, the same one resetPlacement leaves, places nothing: placement then waits for
    // placeHorizontally and placeVertically. The calls are qualified, so they are
    // GroupeContainer's own, as they would be in any case during construction.
    if (givenZone != kEmpty) {
        GroupeContainer::placeContentHorizontally();
        GroupeContainer::placeContentVertically();
    }
}

GroupeContainer::~GroupeContainer()
{
    // The content is hidden while it still exists, before the delete below; the colours are
    // deleted later by the ObjetEcran destructor.
    if (isShown())
        hide();
    delete content;
}

void GroupeContainer::placeHorizontally(int column, int width)
{
    ObjetEcran::placeHorizontally(column, width);
    // The group's own zone is set first, because placeContentHorizontally reads zoneWidth().
    placeContentHorizontally();
}

void GroupeContainer::placeVertically(int line, int height)
{
    ObjetEcran::placeVertically(line, height);
    placeContentVertically();
}

void GroupeContainer::resetPlacement()
{
    ObjetEcran::resetPlacement();
    if (content != nullptr)
        content->resetPlacement();
}

void GroupeContainer::takeFocus(int entry)
{
    ObjetEcran::takeFocus(entry);
    // kFocusThisOnly is passed on unchanged; any other entry makes the content restore its last
    // focused child.
    if (content != nullptr)
        content->takeFocus(entry == kFocusThisOnly ? kFocusThisOnly : kFocusLastFocused);
}

void GroupeContainer::loseFocus()
{
    ObjetEcran::loseFocus();
    if (content != nullptr)
        content->loseFocus();
}

bool GroupeContainer::isEnabled()
{
    // The group counts as enabled only while its content is enabled too, so a group with null
    // content is never enabled.
    return (flags & kFlagEnabled) != 0 && content != nullptr && content->isEnabled();
}

bool GroupeContainer::isChildEnabled(ObjetEcran* object)
{
    if (object == this)
        return ObjetEcran::isChildEnabled(object);
    return (flags & kFlagEnabled) != 0 && content != nullptr && content->isChildEnabled(object);
}

bool GroupeContainer::giveFocusToChild(ObjetEcran* object, int entry)
{
    if (object == this)
        return ObjetEcran::giveFocusToChild(object, entry);
    // Unlike disableChild, enabling or focusing a child needs the group itself to be enabled.
    if ((flags & kFlagEnabled) == 0 || content == nullptr || !content->isChildEnabled(object))
        return false;
    // The group takes its own focus with kFocusThisOnly, so the content is not sent to its last
    // focused child before the requested one is focused.
    if (!hasFocus())
        takeFocus(kFocusThisOnly);
    content->giveFocusToChild(object, entry == kFocusThisOnly ? kFocusThisOnly : kFocusLastFocused);
    return true;
}

bool GroupeContainer::removeFocusFromChild(ObjetEcran* object, bool keepOwnFocus)
{
    if (object == this)
        return ObjetEcran::removeFocusFromChild(object, keepOwnFocus);
    if (content == nullptr || !content->removeFocusFromChild(object, keepOwnFocus))
        return false;
    // With keepOwnFocus false, the group gives up its focus together with the child's.
    if (!keepOwnFocus && hasFocus())
        loseFocus();
    return true;
}

ObjetEcran* GroupeContainer::getFocusedObject()
{
    // The content is the only possible focused child, and only while it has the focus.
    return content != nullptr && content->hasFocus() ? content : nullptr;
}

bool GroupeContainer::enableChild(ObjetEcran* object)
{
    if (object == this)
        return ObjetEcran::enableChild(object);
    return (flags & kFlagEnabled) != 0 && content != nullptr && content->enableChild(object);
}

bool GroupeContainer::disableChild(ObjetEcran* object)
{
    if (object == this)
        return ObjetEcran::disableChild(object);
    // No enabled check, so a child can be disabled even while the group is disabled.
    return content != nullptr && content->disableChild(object);
}

// The content stays enabled: only the focus leaves it.
void GroupeContainer::disable()
{
    ObjetEcran::disable();
    if (content != nullptr)
        content->loseFocus();
}

void GroupeContainer::setShown(bool shown)
{
    ObjetEcran::setShown(shown);
    if (content != nullptr)
        content->setShown(shown);
}

void GroupeContainer::draw()
{
    ObjetEcran::draw();
    if (content != nullptr)
        content->draw();
}

void GroupeContainer::hide()
{
    // The content is hidden before the group, the reverse of draw's order.
    if (content != nullptr)
        content->hide();
    ObjetEcran::hide();
}

// A mouse event is tracked while it stays inside: the content takes the
// focus while the pointer is over it and loses it elsewhere. A key met
// during the drag is pushed back by isMouseEventInside for the next read.
void GroupeContainer::handleEvent(Evenement* event)
{
    if (!hasFocus() || content == nullptr)
        return;
    // Keys and commands go straight to the content, with no position test.
    if (event->kind == Evenement::kKey || event->kind == Evenement::kCommand) {
        content->handleEvent(event);
        return;
    }
    // The content's screen zone is read once, so the whole drag is tracked against it.
    ZoneEcran contentZone = content->getScreenZone();
    // Each pass handles one mouse event inside the group, then reads the next. A non-mouse event
    // or one outside the group ends the loop.
    while (isMouseEventInside(event, 0, true)) {
        int column;
        int line;
        event->getMousePosition(&column, &line);
        if (contentZone.contains(column, line)) {
            if (!content->hasFocus())
                content->takeFocus(kFocusThisOnly);
            content->handleEvent(event);
            // If the content turned the event into something other than a mouse event, the drag
            // ends here.
            if (event->kind != Evenement::kMouse)
                break;
        } else if (content->hasFocus()) {
            content->loseFocus();
        }
        if (!readEvent(event))
            break;
    }
}

Container* GroupeContainer::contentContainer()
{
    // Null when the content is a single object rather than a container, so the child operations
    // below then return false, null or 0.
    return dynamic_cast<Container*>(content);
}

bool GroupeContainer::addChild(ObjetEcran* child)
{
    Container* container = contentContainer();
    return container != nullptr && container->addChild(child);
}

bool GroupeContainer::removeChild(ObjetEcran* child)
{
    Container* container = contentContainer();
    return container != nullptr && container->removeChild(child);
}

ObjetEcran* GroupeContainer::getChild(size_t index)
{
    Container* container = contentContainer();
    return container != nullptr ? container->getChild(index) : nullptr;
}

size_t GroupeContainer::getChildCount()
{
    Container* container = contentContainer();
    return container != nullptr ? container->getChildCount() : 0;
}

ObjetEcran* GroupeContainer::getContent()
{
    return content;
}

void GroupeContainer::placeInside(int own, int start, uint32_t minimum, int before, int after,
                                  int* position, int* length)
{
    // The casts keep the comparison signed. Example: own 20, minimum 10, margins 2 and 3: 20 >= 15
    // gives position start+2 and length 15. With own 12 the margins are dropped: position start,
    // length 12.
    if ((long)own >= (long)minimum + before + after) {
        *position = start + before;
        *length = own - before - after;
    } else {
        *position = start;
        *length = own;
    }
}

void GroupeContainer::placeContentHorizontally()
{
    if (content == nullptr)
        return;
    int column;
    int width;
    // Start 1 places the content from the group's own first column; the coordinates are relative
    // to the group.
    placeInside(zoneWidth(), 1, content->getMinWidth(), content->marginLeft(), content->marginRight(),
                &column, &width);
    content->placeHorizontally(column, width);
}

void GroupeContainer::placeContentVertically()
{
    if (content == nullptr)
        return;
    int line;
    int height;
    placeInside(zoneHeight(), 1, content->getMinHeight(), content->marginTop(), content->marginBottom(),
                &line, &height);
    content->placeVertically(line, height);
}
