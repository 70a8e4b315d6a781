// RunningStreams.h -- the two streams of the running data action, which the
// supports consult before they create a file.
#ifndef TARVELKIT_IMAGING_STREAMS_RUNNING_STREAMS_H
#define TARVELKIT_IMAGING_STREAMS_RUNNING_STREAMS_H

class Flux;

// No destination for a check; both null outside a data action.
extern Flux* sourceStream;
extern Flux* destinationStream;

#endif
