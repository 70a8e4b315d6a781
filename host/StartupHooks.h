// StartupHooks.h -- hooks that the start-up and the command line call,
// which have nothing to do on Linux.
#ifndef TARVELKIT_HOST_STARTUP_HOOKS_H
#define TARVELKIT_HOST_STARTUP_HOOKS_H

// Called just before the chosen action is dispatched.
void emptyPreActionHook();

// False: the Linux console never needs its mouse polled.
bool mouseNeedsPolling();

#endif
