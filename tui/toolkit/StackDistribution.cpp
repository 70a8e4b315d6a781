// StackDistribution.cpp -- growing, shrinking and aligning a row of
// children along one axis.
#include "tui/toolkit/StackDistribution.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "tui/toolkit/Groupe.h"

namespace {

// One axis of the objects: the vertical one for columns, the horizontal
// one for lines.
struct T_Axis
{
    bool vertical;

    uint32_t preferred(ObjetEcran* o) const { return vertical ? o->getPreferredHeight() : o->getPreferredWidth(); }
    uint32_t minimum(ObjetEcran* o) const { return vertical ? o->getMinHeight() : o->getMinWidth(); }
    uint32_t maximum(ObjetEcran* o) const { return vertical ? o->getMaxHeight() : o->getMaxWidth(); }
    uint8_t weight(ObjetEcran* o) const { return vertical ? o->getVerticalWeight() : o->getHorizontalWeight(); }
    uint8_t marginBefore(ObjetEcran* o) const { return vertical ? o->marginTop() : o->marginLeft(); }
    uint8_t marginAfter(ObjetEcran* o) const { return vertical ? o->marginBottom() : o->marginRight(); }
    uint8_t centreFlag() const { return vertical ? kFlagCentreVertically : kFlagCentreHorizontally; }
    uint8_t endFlag() const { return vertical ? kFlagAlignBottom : kFlagAlignRight; }
    int length(ObjetEcran* o) const { return vertical ? o->zoneHeight() : o->zoneWidth(); }
    void place(ObjetEcran* o, int position, int size) const
    {
        if (vertical)
            o->placeVertically(position, size);
        else
            o->placeHorizontally(position, size);
    }
};

// What the distribution keeps of one child.
struct T_Slot
{
    ObjetEcran* child;
    long size;
    long gap;              // after the child: the larger of the two margins
    uint8_t accumulator;
};

long gapAfter(Groupe* group, const T_Axis& axis, size_t i)
{
    if (i + 1 >= group->getChildCount())
        return 0;
    uint8_t after = axis.marginAfter(group->getChild(i));
    uint8_t before = axis.marginBefore(group->getChild(i + 1));
    return after > before ? after : before;
}

uint32_t stacked(Groupe* group, bool vertical, bool minimum)
{
    T_Axis axis = { vertical };
    uint32_t total = 0;
    for (size_t i = 0; i < group->getChildCount(); ++i) {
        ObjetEcran* child = group->getChild(i);
        total += (minimum ? axis.minimum(child) : axis.preferred(child)) + (uint32_t)gapAfter(group, axis, i);
    }
    return total;
}

// Growing: the byte accumulators take each child's weight per pass (254
// counts 128, 255 nothing) and every 128 gives a line. The loop stops once
// the space is used, or after a pass in which nothing grew and no
// accumulator of a child still below its maximum holds anything.
void grow(T_Slot* slots, size_t count, const T_Axis& axis, long* used, long avail)
{
    for (size_t i = 0; i < count; ++i)
        slots[i].accumulator = 0;
    for (;;) {
        bool changed = false;
        bool pending = false;
        for (size_t i = 0; i < count; ++i) {
            T_Slot& slot = slots[i];
            if (slot.size >= (long)axis.maximum(slot.child))
                continue;
            uint8_t weight = axis.weight(slot.child);
            if (weight == kWeightNeverShrinks)
                weight = 128;
            else if (weight == kWeightNeverGrows)
                weight = 0;
            slot.accumulator = (uint8_t)(slot.accumulator + weight);
            if (slot.accumulator >= 128) {
                slot.accumulator -= 128;
                ++slot.size;
                ++*used;
                changed = true;
            }
            if (slot.accumulator != 0)
                pending = true;
            if (*used >= avail)
                return;
        }
        if (!changed && !pending)
            return;
    }
}

// Takes one line from every nonzero length of the kind, pass after pass,
// until the children fit (true) or every one is 0 (false).
bool takeOneEach(T_Slot* slots, size_t count, long T_Slot::*length, long* used, long avail)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < count; ++i) {
            if (slots[i].*length == 0)
                continue;
            --(slots[i].*length);
            --*used;
            changed = true;
            if (*used <= avail)
                return true;
        }
    }
    return false;
}

// Shrinking in three phases, each in passes until a pass changes nothing,
// and each ending as soon as the children fit: weights (254 counts
// nothing, 255 counts 128) down to the minima, then the gaps, then the
// sizes below their minima down to 0.
void shrink(T_Slot* slots, size_t count, const T_Axis& axis, long* used, long avail)
{
    for (size_t i = 0; i < count; ++i)
        slots[i].accumulator = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < count; ++i) {
            T_Slot& slot = slots[i];
            if (slot.size <= (long)axis.minimum(slot.child))
                continue;
            uint8_t weight = axis.weight(slot.child);
            if (weight == kWeightNeverShrinks)
                weight = 0;
            else if (weight == kWeightNeverGrows)
                weight = 128;
            uint8_t former = slot.accumulator;
            slot.accumulator = (uint8_t)(slot.accumulator + weight);
            if (slot.accumulator >= 128) {
                slot.accumulator -= 128;
                --slot.size;
                --*used;
                changed = true;
            }
            if (slot.accumulator != former)
                changed = true;
            if (*used <= avail)
                return;
        }
    }
    if (!takeOneEach(slots, count, &T_Slot::gap, used, avail))
        takeOneEach(slots, count, &T_Slot::size, used, avail);
}

}  // namespace

uint32_t stackedMinimum(Groupe* group, bool vertical)
{
    return stacked(group, vertical, true);
}

uint32_t stackedPreferred(Groupe* group, bool vertical)
{
    return stacked(group, vertical, false);
}

void distributeChildren(Groupe* group, bool vertical)
{
    size_t count = group->getChildCount();
    if (count == 0)
        return;
    T_Axis axis = { vertical };
    T_Slot* slots = static_cast<T_Slot*>(allocMemory(count * sizeof(T_Slot)));
    long used = 0;
    for (size_t i = 0; i < count; ++i) {
        slots[i].child = group->getChild(i);
        slots[i].size = (long)axis.preferred(slots[i].child);
        slots[i].gap = gapAfter(group, axis, i);
        slots[i].accumulator = 0;
        used += slots[i].size + slots[i].gap;
    }
    long avail = axis.length(group);

    // The end child is the first one aligned at the end; a centre run is
    // the first centred child before it and the centred ones right after.
    long endChild = -1;
    long runFirst = -1;
    long runLast = -1;
    for (size_t i = 0; i < count; ++i) {
        uint8_t childFlags = slots[i].child->getFlags();
        if ((childFlags & axis.endFlag()) != 0) {
            endChild = (long)i;
            break;
        }
        if ((childFlags & axis.centreFlag()) == 0)
            continue;
        if (runFirst < 0)
            runFirst = runLast = (long)i;
        else if (runLast == (long)i - 1)
            runLast = (long)i;
    }

    long start = 1;
    if (used < avail)
        grow(slots, count, axis, &used, avail);
    if (used < avail) {
        if (runFirst >= 0) {
            long before = 0;
            long run = 0;
            long after = slots[runLast].gap;
            for (long i = 0; i < runFirst; ++i)
                before += slots[i].size + slots[i].gap;
            for (long i = runFirst; i < runLast; ++i)
                run += slots[i].size + slots[i].gap;
            run += slots[runLast].size;
            for (size_t i = (size_t)runLast + 1; i < count; ++i)
                after += slots[i].size + slots[i].gap;
            long half = (avail - run) / 2;
            long shift = 0;
            if (before <= half) {
                shift = half - before;
                // Centred, the run would reach into what follows it.
                if (avail - after < run + half)
                    shift = avail - used;
            }
            if (runFirst == 0)
                start += shift;
            else
                slots[runFirst - 1].gap += shift;
            used += shift;
        }
        long spare = avail - used;
        if (endChild < 0) {
            uint8_t groupFlags = group->getFlags();
            if ((groupFlags & axis.centreFlag()) != 0)
                start += spare / 2;
            else if ((groupFlags & axis.endFlag()) != 0)
                start += spare;
        } else if (endChild == 0) {
            start += spare;
        } else {
            slots[endChild - 1].gap += spare;
        }
    } else if (used > avail) {
        shrink(slots, count, axis, &used, avail);
    }

    long position = start;
    for (size_t i = 0; i < count; ++i) {
        axis.place(slots[i].child, (int)position, (int)slots[i].size);
        position += slots[i].size + slots[i].gap;
    }
    free(slots);
}
