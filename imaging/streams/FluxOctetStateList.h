// FluxOctetStateList.h -- the restart points of a byte stream and the read
// at any offset that they give.
#ifndef TARVELKIT_IMAGING_STREAMS_FLUX_OCTET_STATE_LIST_H
#define TARVELKIT_IMAGING_STREAMS_FLUX_OCTET_STATE_LIST_H

#include <cstddef>
#include <cstdint>

#include "foundation/DeleteArray.h"
#include "imaging/streams/FluxOctetState.h"

class Flux_Octet;

// Owns its states, in the order recorded, that is by rising
// streamPosition. Created and deleted by the simulated support, which sets
// sequential once the main pass is over.
class FluxOctetStateList : public DeleteArray<FluxOctetState>
{
public:
    FluxOctetStateList();

    // Appends a state and gives its share of the reserved memory back; a
    // null state (a copy that failed) is ignored.
    void addCheckpoint(FluxOctetState* state);

    // Reads length bytes of the stream at offset into buffer; returns the
    // count read (0 below the first restart point or without one). During
    // the main pass the stream is parked and put back around the read, so
    // the pass goes on where it was.
    uint64_t readAt(uint64_t offset, void* buffer, size_t length);

    Flux_Octet* owner;    // the stream whose restart points these are
    uint64_t lastEnd;     // stream offset just past the last read, or 0
    bool sequential;      // the main pass is over

private:
    // Index of the last state at or below offset, which must not lie below
    // the first state.
    size_t findState(uint64_t offset);
};

#endif
