// ListItems.h -- what the list and table tests build their items from, and
// a key pressed with its modifiers.
#ifndef TARVELKIT_TESTS_SUPPORT_LIST_ITEMS_H
#define TARVELKIT_TESTS_SUPPORT_LIST_ITEMS_H

#include <initializer_list>
#include <string>

#include "foundation/StringArray.h"
#include "support/ToolkitScreen.h"

inline StringArray itemsOf(std::initializer_list<const char*> texts)
{
    StringArray items;
    for (const char* text : texts)
        items.add(text);
    return items;
}

// "item 0" .. "item n-1".
inline StringArray numberedItems(int n)
{
    StringArray items;
    for (int i = 0; i < n; ++i)
        items.add(("item " + std::to_string(i)).c_str());
    return items;
}

// Returns the event's kind once handled.
inline int pressKey(ObjetEcran& object, int32_t key, int32_t modifiers = 0)
{
    Evenement event = keyEvent(key);
    event.modifiers = modifiers;
    object.handleEvent(&event);
    return event.kind;
}

#endif
