// StreamPump.cpp -- the copy loop's steps for tests of streams.
#include "support/StreamPump.h"

#include <cstdlib>
#include <cstring>

#include "foundation/AlignedBuffer.h"
#include "foundation/FormatAllocated.h"
#include "host/TransferLimits.h"
#include "imaging/streams/Flux.h"

namespace {

void takeText(char* text, PumpResult* result)
{
    if (text == nullptr)
        return;
    result->texts.push_back(text);
    result->ok = false;
    free(text);
}

}  // namespace

PumpResult pumpStreams(Flux* source, Flux* destination, size_t bufferSize)
{
    PumpResult result;
    result.ok = true;
    source->startRead();
    if (destination != nullptr)
        destination->startWrite();

    size_t size = bufferSize;
    if (size == 0) {
        uint64_t wanted = 2 * (uint64_t)maxTransferBytes();
        if (source->getMemoryNeeded() > wanted)
            wanted = source->getMemoryNeeded();
        if (destination != nullptr && destination->getMemoryNeeded() > wanted)
            wanted = destination->getMemoryNeeded();
        size = roundTransferSize((size_t)wanted, 8);
    }
    AlignedBuffer buffer;
    unsigned char* data = static_cast<unsigned char*>(buffer.allocate(size, ioBufferAlignment()));

    size_t kept = 0;
    for (;;) {
        uint64_t count = source->read(data + kept, size - kept);
        if (count == 0)
            break;
        result.bytesRead += count;
        kept += (size_t)count;
        uint64_t consumed = destination != nullptr ? destination->write(data, kept) : kept;
        memmove(data, data + consumed, kept - (size_t)consumed);
        kept -= (size_t)consumed;
    }
    if (kept != 0) {
        result.remaining = kept;
        takeText(formatAllocated("All data seem not to have been written on destination\n"
                                 "(%llu bytes remaining).",
                                 (unsigned long long)kept),
                 &result);
    }
    takeText(source->endRead(), &result);
    if (destination != nullptr)
        takeText(destination->endWrite(), &result);
    return result;
}
