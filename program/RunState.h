// RunState.h -- the state of the running operation that the end of a run
// and the exit handler look at.
#ifndef TARVELKIT_PROGRAM_RUN_STATE_H
#define TARVELKIT_PROGRAM_RUN_STATE_H

class Flux;

// 0 before the operation, 1 while a copy pass runs, 2 once it is over.
extern int operationState;

// The two streams of the running data action; no destination for a check.
extern Flux* sourceStream;
extern Flux* destinationStream;

// The interface's progress wait mode as the options set it, for the data
// actions that change it for a while and set it back.
extern int savedProgressWaitMode;

#endif
