// RunState.cpp -- the state of the running operation.
#include "program/base/RunState.h"

int operationState = 0;
int savedProgressWaitMode = 1;
