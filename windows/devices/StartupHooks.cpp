// StartupHooks.cpp -- the Windows answers of the start-up hooks.
#include "host/StartupHooks.h"

void emptyPreActionHook() {}

// The console's mouse records come with the other input records: never
// polled apart.
bool mouseNeedsPolling() { return false; }
