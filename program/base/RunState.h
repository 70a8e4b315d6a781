// RunState.h -- the state of the running operation that the end of a run
// and the exit handler look at.
#ifndef TARVELKIT_PROGRAM_BASE_RUN_STATE_H
#define TARVELKIT_PROGRAM_BASE_RUN_STATE_H

#include "imaging/streams/RunningStreams.h"

// 0 before the operation, 1 while a copy pass runs, 2 once it is over.
extern int operationState;

// The interface's progress wait mode as the options set it, for the data
// actions that change it for a while and set it back.
extern int savedProgressWaitMode;

#endif
