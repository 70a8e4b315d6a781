// CopyStreams.h -- the one loop that moves every data action's bytes from
// the source stream to the destination stream, with its progress window,
// its periodic beeps and the user's cancel.
#ifndef TARVELKIT_PROGRAM_ACTIONS_COPY_STREAMS_H
#define TARVELKIT_PROGRAM_ACTIONS_COPY_STREAMS_H

// Runs the whole transfer from sourceStream to destinationStream (none for
// a check: the data are read, checked by the streams and dropped). title
// may be null; the progress follows the source when measureSource, else
// the destination. Returns true when nothing failed: no data left over,
// no end text from either stream, no warning shown on the way. *errors,
// when given, is true when something other than a warning failed.
bool copyStreams(const char* title, bool measureSource, bool* errors = nullptr);

// One step of the progress between transfers: periodic double rings of
// -beep, the window update, and the Escape check, whose confirmed cancel
// ends the run with status 2.
void progressTick();

// Forgets the time of the last periodic ring (for a new copy in tests).
void resetProgressTick();

#endif
