// ActionDispatch.h -- the table that runs the chosen action and ends the
// run the way that action ends.
#ifndef TARVELKIT_PROGRAM_RUN_ACTION_DISPATCH_H
#define TARVELKIT_PROGRAM_RUN_ACTION_DISPATCH_H

// Runs one action; returns its success. An action that fails badly stops
// the run itself.
typedef bool (*ActionFunction)(int action);

// Puts the function of an action (1 to 18) in the table; the modules of
// the actions call it at start-up.
void registerActionFunction(int action, ActionFunction function);

// The data actions (1-5, 13, 15) end with their log line and their success;
// the others as a success once they return (12 with its result). An action
// without a function ends the run with a message that it is not
// available; action 0 cannot be dispatched. Never returns.
[[noreturn]] void dispatchAction(int action);

#endif
