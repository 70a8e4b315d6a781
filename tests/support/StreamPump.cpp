// StreamPump.cpp -- the copy loop's steps for tests of streams.
#include "support/StreamPump.h"

#include <cstdlib>
#include <cstring>

#include "foundation/AlignedBuffer.h"
#include "foundation/FormatAllocated.h"
#include "foundation/TransferSizing.h"
#include "host/TransferLimits.h"
#include "imaging/streams/Flux.h"
#include "imaging/supports/RawFiles.h"

namespace {

void takeText(char* text, PumpResult* result)
{
    // Any non-null text counts as an error: it is kept, ok turns false, and the string is freed
    // with free.
    if (text == nullptr)
        return;
    result->texts.push_back(text);
    result->ok = false;
    free(text);
}

void startBoth(Flux* source, Flux* destination)
{
    source->startRead();
    if (destination != nullptr)
        destination->startWrite();
}

// Read once both streams started: their needs are known then.
size_t defaultBufferSize(Flux* source, Flux* destination)
{
    // The buffer is at least twice one transfer, raised to either stream's larger need, then
    // rounded by roundTransferSize with 8.
    uint64_t wanted = 2 * (uint64_t)maxTransferBytes();
    if (source->getMemoryNeeded() > wanted)
        wanted = source->getMemoryNeeded();
    if (destination != nullptr && destination->getMemoryNeeded() > wanted)
        wanted = destination->getMemoryNeeded();
    return roundTransferSize((size_t)wanted, 8);
}

// Both streams started: the loop and the ends.
PumpResult pumpStarted(Flux* source, Flux* destination, unsigned char* data, size_t size)
{
    PumpResult result;
    result.ok = true;
    // kept counts the bytes read but not yet written; they always sit at the start of the buffer.
    size_t kept = 0;
    for (;;) {
        // Reads only into the free tail, and a read of 0 bytes ends the loop.
        uint64_t count = source->read(data + kept, size - kept);
        if (count == 0)
            break;
        result.bytesRead += count;
        kept += (size_t)count;
        // With no destination everything counts as written, which just drains the source.
        uint64_t consumed = destination != nullptr ? destination->write(data, kept) : kept;
        // The unwritten remainder moves to the front. With size 3000, a read of 3000 and a write
        // of 2048, 952 bytes move and the next read gets up to 2048.
        memmove(data, data + consumed, kept - (size_t)consumed);
        kept -= (size_t)consumed;
    }
    // Bytes left once the source ends are reported as an error with their count.
    if (kept != 0) {
        result.remaining = kept;
        takeText(formatAllocated("All data seem not to have been written on destination\n"
                                 "(%llu bytes remaining).",
                                 (unsigned long long)kept),
                 &result);
    }
    // Both ends are always called, even after an error, and each may add its own text.
    takeText(source->endRead(), &result);
    if (destination != nullptr)
        takeText(destination->endWrite(), &result);
    // As the program's copy pump: only a whole element keeps a raw file
    // made for it.
    if (destination != nullptr && result.ok)
        keepCreatedRawFiles();
    return result;
}

}  // namespace

PumpResult pumpStreams(Flux* source, Flux* destination, size_t bufferSize)
{
    startBoth(source, destination);
    // A bufferSize of 0 chooses the default, which needs both streams started first.
    size_t size = bufferSize != 0 ? bufferSize : defaultBufferSize(source, destination);
    AlignedBuffer buffer;
    unsigned char* data = static_cast<unsigned char*>(buffer.allocate(size, ioBufferAlignment()));
    return pumpStarted(source, destination, data, size);
}

PumpResult pumpStreamsThrough(Flux* source, Flux* destination, AlignedBuffer* buffer,
                              size_t* held)
{
    startBoth(source, destination);
    size_t size = defaultBufferSize(source, destination);
    // The caller's buffer is reused across pumps and grows only when a pump needs more. *held
    // keeps the largest size allocated so far, so a 1 MiB buffer serves a later 512 KiB need.
    if (size > *held || buffer->data() == nullptr) {
        buffer->allocate(size, ioBufferAlignment());
        *held = size;
    }
    return pumpStarted(source, destination, static_cast<unsigned char*>(buffer->data()), size);
}
