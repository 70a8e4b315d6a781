// RunningStreams.cpp -- the streams of the running data action.
#include "imaging/streams/RunningStreams.h"

Flux* sourceStream = nullptr;
Flux* destinationStream = nullptr;
