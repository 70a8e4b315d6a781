// StackDistribution.h -- the one algorithm of the column and line layouts,
// on either axis: children one after the other, extra space given and
// missing space taken by grow weights, with centred runs and an end child.
#ifndef TARVELKIT_TUI_TOOLKIT_STACK_DISTRIBUTION_H
#define TARVELKIT_TUI_TOOLKIT_STACK_DISTRIBUTION_H

#include <cstdint>

class Groupe;

// The children's minimum (preferred) lengths on the axis plus the gaps
// between them; 0 without children.
uint32_t stackedMinimum(Groupe* group, bool vertical);
uint32_t stackedPreferred(Groupe* group, bool vertical);

// Places the children along the group's own length, which the group has
// already taken. Nothing happens without children.
void distributeChildren(Groupe* group, bool vertical);

#endif
