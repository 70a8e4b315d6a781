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

FluxOctetStateList::FluxOctetStateList()
    : owner(nullptr), lastEnd(0), sequential(false), readEndBytes(0)
{
}

FluxOctetStateList::~FluxOctetStateList()
{
    releaseMemory(readEndBytes);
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

size_t FluxOctetStateList::findReadEnd(uint64_t offset, uint64_t floor) const
{
    size_t found = readEnds.getSize();
    for (size_t i = 0; i < readEnds.getSize(); ++i) {
        uint64_t at = readEnds[i]->streamPosition;
        if (at > floor && at <= offset) {
            found = i;
            floor = at;
        }
    }
    return found;
}

void FluxOctetStateList::keepReadEnd(FluxOctetState* state)
{
    if (state == nullptr)
        return;
    if (readEnds.getSize() == kReadEndCount)
        dropReadEnd(0);
    readEnds.add(state);
    uint64_t size = owner->getStateSize();
    reserveMemory(size);
    readEndBytes += size;
}

void FluxOctetStateList::dropReadEnd(size_t index)
{
    readEnds.remove(index);
    uint64_t size = owner->getStateSize();
    if (size > readEndBytes)
        size = readEndBytes;
    releaseMemory(size);
    readEndBytes -= size;
}

// During the main pass every read parks the stream and puts it back, so
// that the pass continues exactly where it stood, decompressor included;
// where the read ended is kept as a read end first. Once the pass is over,
// the stream stays where the last read ended: a read that follows it goes
// on without a restore, and a read a little further on goes forward from
// there when no restart point or read end lies between; a read elsewhere
// keeps that place as a read end before the stream moves. Either way a
// read starts from the nearest place below it: the stream, a read end or
// a restart point.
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
        size_t end = findReadEnd(offset, state->streamPosition);
        bool fromEnd = end < readEnds.getSize();
        uint64_t from = fromEnd ? readEnds[end]->streamPosition : state->streamPosition;
        if (sequential && lastEnd != 0 && lastEnd < offset && from <= lastEnd) {
            owner->skipForward(offset - lastEnd);
        } else {
            FluxOctetState* left = sequential && lastEnd != 0 ? owner->saveState() : nullptr;
            owner->restoreState(fromEnd ? readEnds[end] : state, offset - from);
            // A read that starts right where an earlier one ended carries
            // its walk on: the place where it will end stands for that
            // walk from now on. A read end passed over on the way stays
            // for the walk that left it.
            if (fromEnd && from == offset)
                dropReadEnd(end);
            keepReadEnd(left);
        }
    }

    uint64_t count = owner->read(buffer, length);
    lastEnd = offset + count;
    if (sequential)
        return count;

    if (count > 0)
        keepReadEnd(owner->saveState());
    if (!owner->returnToCopy())
        stopCannotReadAt(offset);
    lastEnd = 0;
    return count;
}
