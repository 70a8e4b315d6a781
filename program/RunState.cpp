// RunState.cpp -- the state of the running operation.
#include "program/RunState.h"

int operationState = 0;
int savedProgressWaitMode = 1;
