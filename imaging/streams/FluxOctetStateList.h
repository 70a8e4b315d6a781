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
//
// Beside them it keeps where the last few reads left the stream (read
// ends): a read that starts at or after one of them goes on from there
// rather than replaying from the restart point below it. Reads that walk
// a region in order, alone or a few side by side as the FAT driver reads
// every copy of a FAT window by window, then cost what they read however
// far the restart points lie apart.
class FluxOctetStateList : public DeleteArray<FluxOctetState>
{
public:
    // Read ends kept; more walks side by side than this replay again.
    static const size_t kReadEndCount = 4;

    FluxOctetStateList();
    // Gives back the memory of the read ends.
    ~FluxOctetStateList() override;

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
    // Index of the read end nearest at or below offset that lies above
    // floor, or the count of read ends when none does.
    size_t findReadEnd(uint64_t offset, uint64_t floor) const;
    // Takes state (owned from now on; null is ignored) as the newest read
    // end, in place of the oldest when all are taken.
    void keepReadEnd(FluxOctetState* state);
    // Deletes read end index and gives back its memory.
    void dropReadEnd(size_t index);

    // Oldest first.
    DeleteArray<FluxOctetState> readEnds;
    uint64_t readEndBytes;   // memory reserved for the read ends
};

#endif
