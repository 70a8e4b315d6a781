// FluxOctetStateList.cpp -- restart points and reads at any offset.
#include "imaging/streams/FluxOctetStateList.h"

#include "foundation/FormatAllocated.h"
#include "foundation/MemoryBudget.h"
#include "foundation/RunStops.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/StreamMessages.h"

namespace {

[[noreturn]] void stopCannotReadAt(uint64_t offset)
{
    char* text = formatAllocated(messageText(msgStreamCannotReadAt),
                                 static_cast<unsigned long long>(offset));
    stopWithMessage(text, 0);
}

}  // namespace

FluxOctetStateList::FluxOctetStateList() : owner(nullptr), lastEnd(0), sequential(false)
{
}

void FluxOctetStateList::addCheckpoint(FluxOctetState* state)
{
    if (state == nullptr)
        return;
    add(state);
    if (owner != nullptr)
        releaseMemory(owner->getStateSize());
}

// The last state at or below offset; the first one is at or below it.
size_t FluxOctetStateList::findState(uint64_t offset)
{
    size_t low = 0;
    size_t high = getSize();
    // Invariant: state low is at or below offset, states from high on are
    // above it.
    while (high - low > 1) {
        size_t middle = low + (high - low) / 2;
        if ((*this)[middle]->streamPosition <= offset)
            low = middle;
        else
            high = middle;
    }
    return low;
}

// During the main pass every read parks the stream and puts it back, so
// that the pass continues exactly where it stood, decompressor included.
// Once the pass is over, the stream stays where the last read ended: a
// read that follows it goes on without a restore, and a read a little
// further on goes forward from there when no restart point lies between.
uint64_t FluxOctetStateList::readAt(uint64_t offset, void* buffer, size_t length)
{
    if (owner == nullptr || getSize() == 0 || offset < (*this)[0]->streamPosition)
        return 0;

    if (!(sequential && lastEnd != 0 && lastEnd == offset)) {
        if (!sequential) {
            if (!owner->keepCopy())
                stopCannotReadAt(offset);
            lastEnd = 0;
        }
        FluxOctetState* state = (*this)[findState(offset)];
        if (sequential && lastEnd != 0 && lastEnd < offset && state->streamPosition <= lastEnd)
            owner->skipForward(offset - lastEnd);
        else
            owner->restoreState(state, offset - state->streamPosition);
    }

    uint64_t count = owner->read(buffer, length);
    lastEnd = offset + count;
    if (sequential)
        return count;

    if (!owner->returnToCopy())
        stopCannotReadAt(offset);
    lastEnd = 0;
    return count;
}
