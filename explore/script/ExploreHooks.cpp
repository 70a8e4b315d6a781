// ExploreHooks.cpp -- storage of the program's services for exploration.
#include "explore/script/ExploreHooks.h"

ExploreHooks exploreHooks = { nullptr };
