// RunState.cpp -- the state of the running operation.
#include "program/RunState.h"

int operationState = 0;
Flux* sourceStream = nullptr;
Flux* destinationStream = nullptr;
int savedProgressWaitMode = 1;
