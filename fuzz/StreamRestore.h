// StreamRestore.h -- what the restore-stream targets share: a damaged stream
// fed to a filesystem restore stream under "-nocrc" onto a memory support,
// and the making of their seeds, a save stream of a real image.
#ifndef TARVELKIT_FUZZ_STREAM_RESTORE_H
#define TARVELKIT_FUZZ_STREAM_RESTORE_H

#include <cstddef>
#include <cstdint>

class Flux_Bloc;
class Support_Bloc;

// Makes a save (reading) or restore stream of the target's kind on support.
typedef Flux_Bloc* (*StreamMaker)(Support_Bloc* support, bool reading);

// Restores data through the stream onto a memory support of sectors; a
// fatal stop of the stream counts as a clean end.
void restoreStream(StreamMaker make, uint8_t flags, uint64_t sectors, const uint8_t* data,
                   size_t size);

// When TARVELKIT_SEED_IMAGE names an image file, writes its save stream to
// TARVELKIT_SEED_OUT and ends the process (0 when written): how
// fuzz/make_seeds.sh has the program write the seeds of these targets.
void saveSeedWhenAsked(StreamMaker make, uint8_t flags);

#endif
