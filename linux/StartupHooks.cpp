// StartupHooks.cpp -- the Linux answers of the start-up hooks.
#include "host/StartupHooks.h"

void emptyPreActionHook() {}

bool mouseNeedsPolling() { return false; }
