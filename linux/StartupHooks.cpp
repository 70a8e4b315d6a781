// StartupHooks.cpp -- the Linux answers of the start-up hooks.
#include "linux/StartupHooks.h"

void emptyPreActionHook() {}

bool mouseNeedsPolling() { return false; }
