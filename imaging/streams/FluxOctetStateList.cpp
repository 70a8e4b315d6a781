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

// During the main pass every read parks the stream and puts it back, so
// that the pass continues exactly where it stood, decompressor included.
// Once the pass is over, reads that follow each other go on without a
// restore.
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
        size_t chosen = 0;
        while (chosen + 1 < getSize() && (*this)[chosen + 1]->streamPosition <= offset)
            ++chosen;
        FluxOctetState* state = (*this)[chosen];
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
