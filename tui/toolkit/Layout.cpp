// Layout.cpp -- the plain and overlay layouts and the size caches.
#include "tui/toolkit/Layout.h"

#include "tui/toolkit/Groupe.h"

namespace {

// Which of a child's sizes an overlay takes the largest of.
enum T_Size { kMinWidth, kMinHeight, kPreferredWidth, kPreferredHeight };

// Maps a T_Size to the matching getter of one child.
uint32_t childSize(ObjetEcran* child, T_Size size)
{
    if (size == kMinWidth)
        return child->getMinWidth();
    if (size == kMinHeight)
        return child->getMinHeight();
    if (size == kPreferredWidth)
        return child->getPreferredWidth();
    return child->getPreferredHeight();
}

uint32_t groupDefault(Groupe* group, T_Size size)
{
    if (size == kMinWidth)
        return group->defaultMinWidth();
    if (size == kMinHeight)
        return group->defaultMinHeight();
    if (size == kPreferredWidth)
        return group->defaultPreferredWidth();
    return group->defaultPreferredHeight();
}

// The group's default, or in overlay mode the largest of it and the
// children's.
uint32_t plainSize(Groupe* group, bool overlay, T_Size size)
{
    // A layout not attached to a group reports 0 for every size.
    if (group == nullptr)
        return 0;
    uint32_t result = groupDefault(group, size);
    // Example: default 10 and children of 8 and 14 give 14.
    if (overlay) {
        for (size_t i = 0; i < group->getChildCount(); ++i) {
            uint32_t own = childSize(group->getChild(i), size);
            if (own > result)
                result = own;
        }
    }
    return result;
}

}  // namespace

// Only the overlay bit is set, so every cached size is computed on first use.
Layout::Layout(bool overlay)
    : group(nullptr), cachedMinWidth(0), cachedMinHeight(0), cachedMaxWidth(0), cachedMaxHeight(0),
      cachedPreferredWidth(0), cachedPreferredHeight(0), flags(overlay ? kOverlay : 0)
{
}

Layout::~Layout() {}

void Layout::reset()
{
    cachedMinWidth = cachedMinHeight = cachedMaxWidth = cachedMaxHeight = 0;
    cachedPreferredWidth = cachedPreferredHeight = 0;
    // The valid bits are cleared and the overlay bit and kKeptByReset are kept, so the next query
    // of each size recomputes it.
    flags &= kOverlay | kKeptByReset;
}

uint32_t Layout::computeMinWidth()
{
    // In plain mode this is only the group's default, since plainSize skips the children.
    return plainSize(group, (flags & kOverlay) != 0, kMinWidth);
}

uint32_t Layout::computeMinHeight()
{
    return plainSize(group, (flags & kOverlay) != 0, kMinHeight);
}

uint32_t Layout::computePreferredWidth()
{
    return plainSize(group, (flags & kOverlay) != 0, kPreferredWidth);
}

uint32_t Layout::computePreferredHeight()
{
    return plainSize(group, (flags & kOverlay) != 0, kPreferredHeight);
}

void Layout::placeChildrenHorizontally(int column, int width)
{
    if (group == nullptr)
        return;
    // The group first places itself by its own rules. Overlay mode then stretches each child over
    // the group's whole width from its first column.
    group->defaultPlaceHorizontally(column, width);
    if ((flags & kOverlay) == 0)
        return;
    for (size_t i = 0; i < group->getChildCount(); ++i)
        group->getChild(i)->placeHorizontally(1, group->zoneWidth());
}

void Layout::placeChildrenVertically(int line, int height)
{
    if (group == nullptr)
        return;
    group->defaultPlaceVertically(line, height);
    if ((flags & kOverlay) == 0)
        return;
    for (size_t i = 0; i < group->getChildCount(); ++i)
        group->getChild(i)->placeVertically(1, group->zoneHeight());
}

uint32_t Layout::preferredWidth()
{
    if ((flags & kValidPreferredWidth) == 0) {
        cachedPreferredWidth = computePreferredWidth();
        flags |= kValidPreferredWidth;
    }
    return cachedPreferredWidth;
}

uint32_t Layout::maximumWidth()
{
    if ((flags & kValidMaxWidth) == 0) {
        // A non-fixed group takes its default maximum. A fixed group, or no group, is held to its
        // preferred width, which is 0 without a group.
        bool grows = group != nullptr && group->getHorizontalWeight() != kWeightFixed;
        cachedMaxWidth = grows ? group->defaultMaxWidth() : preferredWidth();
        flags |= kValidMaxWidth;
    }
    return cachedMaxWidth;
}

uint32_t Layout::minimumWidth()
{
    if ((flags & kValidMinWidth) == 0) {
        // A fixed group gets minimum equal to preferred, so with maximumWidth its width cannot
        // vary.
        bool grows = group == nullptr || group->getHorizontalWeight() != kWeightFixed;
        cachedMinWidth = grows ? computeMinWidth() : preferredWidth();
        flags |= kValidMinWidth;
    }
    return cachedMinWidth;
}

uint32_t Layout::preferredHeight()
{
    if ((flags & kValidPreferredHeight) == 0) {
        cachedPreferredHeight = computePreferredHeight();
        flags |= kValidPreferredHeight;
    }
    return cachedPreferredHeight;
}

uint32_t Layout::maximumHeight()
{
    if ((flags & kValidMaxHeight) == 0) {
        bool grows = group != nullptr && group->getVerticalWeight() != kWeightFixed;
        cachedMaxHeight = grows ? group->defaultMaxHeight() : preferredHeight();
        flags |= kValidMaxHeight;
    }
    return cachedMaxHeight;
}

uint32_t Layout::minimumHeight()
{
    if ((flags & kValidMinHeight) == 0) {
        bool grows = group == nullptr || group->getVerticalWeight() != kWeightFixed;
        cachedMinHeight = grows ? computeMinHeight() : preferredHeight();
        flags |= kValidMinHeight;
    }
    return cachedMinHeight;
}

// A fixed group narrower than the width given keeps its preferred width
// and moves by its alignment before its children are placed.
void Layout::placeHorizontally(int column, int width)
{
    if (group != nullptr && group->getHorizontalWeight() == kWeightFixed) {
        uint32_t preferred = group->getPreferredWidth();
        // Example: width 30, preferred 20, centred: column moves by 5 and width becomes 20.
        // Aligned right, column moves by 10.
        if (width > 0 && preferred < (uint32_t)width) {
            int difference = width - (int)preferred;
            if ((group->getFlags() & kFlagCentreHorizontally) != 0)
                column += difference / 2;
            else if ((group->getFlags() & kFlagAlignRight) != 0)
                column += difference;
            width = (int)preferred;
        }
    }
    placeChildrenHorizontally(column, width);
    // The sizes are cached between placements; the reset makes the next query compute them again.
    reset();
}

void Layout::placeVertically(int line, int height)
{
    if (group != nullptr && group->getVerticalWeight() == kWeightFixed) {
        uint32_t preferred = group->getPreferredHeight();
        // The same rule as placeHorizontally, using the vertical alignment flags.
        if (height > 0 && preferred < (uint32_t)height) {
            int difference = height - (int)preferred;
            if ((group->getFlags() & kFlagCentreVertically) != 0)
                line += difference / 2;
            else if ((group->getFlags() & kFlagAlignBottom) != 0)
                line += difference;
            height = (int)preferred;
        }
    }
    placeChildrenVertically(line, height);
    reset();
}

void Layout::attach(Groupe* owner)
{
    group = owner;
    // The cached sizes may belong to another group, so they are dropped.
    reset();
}

uint32_t Layout::overlayMinWidth()
{
    // Calls plainSize directly with overlay on, whatever the mode bit holds.
    return plainSize(group, true, kMinWidth);
}

uint32_t Layout::overlayMinHeight()
{
    return plainSize(group, true, kMinHeight);
}

uint32_t Layout::overlayPreferredWidth()
{
    return plainSize(group, true, kPreferredWidth);
}

uint32_t Layout::overlayPreferredHeight()
{
    return plainSize(group, true, kPreferredHeight);
}

void Layout::overlayPlaceHorizontally(int column, int width)
{
    uint8_t former = flags;
    flags |= kOverlay;
    // The qualified call keeps a subclass override out. LineLayout's placeChildrenVertically calls
    // this method, so a virtual call would loop back into it.
    Layout::placeChildrenHorizontally(column, width);
    // Only the overlay bit goes back to its former state; other bits set during the call stay.
    flags = (uint8_t)((flags & ~kOverlay) | (former & kOverlay));
}

void Layout::overlayPlaceVertically(int line, int height)
{
    uint8_t former = flags;
    flags |= kOverlay;
    Layout::placeChildrenVertically(line, height);
    flags = (uint8_t)((flags & ~kOverlay) | (former & kOverlay));
}

void Layout::plainPlaceHorizontally(int column, int width)
{
    uint8_t former = flags;
    flags &= (uint8_t)~kOverlay;
    // Qualified for the same reason as in overlayPlaceHorizontally: LineLayout's override calls
    // this method.
    Layout::placeChildrenHorizontally(column, width);
    flags = (uint8_t)((flags & ~kOverlay) | (former & kOverlay));
}

void Layout::plainPlaceVertically(int line, int height)
{
    uint8_t former = flags;
    flags &= (uint8_t)~kOverlay;
    Layout::placeChildrenVertically(line, height);
    flags = (uint8_t)((flags & ~kOverlay) | (former & kOverlay));
}
