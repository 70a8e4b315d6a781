// Container.h -- a screen object with children: the four child operations
// that groups and wrappers implement.
#ifndef TARVELKIT_TUI_TOOLKIT_CONTAINER_H
#define TARVELKIT_TUI_TOOLKIT_CONTAINER_H

#include <cstddef>

#include "tui/toolkit/ObjetEcran.h"

// The child operations have no body here: a class that leaves one out
// ends the program through the pure-virtual handler when it is called.
class Container : public ObjetEcran
{
public:
    Container(const ZoneEcran& zone, CouleursEcran* colours) : ObjetEcran(zone, colours) {}

    // The container owns an added child; removing one destroys it. Both
    // return false when nothing was done.
    virtual bool addChild(ObjetEcran* child) = 0;
    virtual bool removeChild(ObjetEcran* child) = 0;
    // Null when the index is out of range.
    virtual ObjetEcran* getChild(size_t index) = 0;
    virtual size_t getChildCount() = 0;
};

#endif
