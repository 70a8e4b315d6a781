// StreamPump.h -- the copy loop's steps for tests of streams: starts both
// streams, moves the data through one aligned buffer, keeps what the
// destination did not consume, ends both streams and,
// when all went well, keeps the raw files made for the destination.
#ifndef TARVELKIT_TESTS_SUPPORT_STREAM_PUMP_H
#define TARVELKIT_TESTS_SUPPORT_STREAM_PUMP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AlignedBuffer;
class Flux;

struct PumpResult
{
    bool ok = false;
    // Bytes still kept when the source ended: the destination would not
    // take them.
    uint64_t remaining = 0;
    // The texts the pass ends with, in order: the remaining-bytes text,
    // then those of endRead and endWrite.
    std::vector<std::string> texts;
    uint64_t bytesRead = 0;
};

// Runs source into destination (may be null: everything read counts as
// consumed). bufferSize 0 takes the copy loop's size: the largest of twice
// the transfer unit and both streams' needs, rounded for transfers;
// another value forces a buffer that small, to cut units across passes.
PumpResult pumpStreams(Flux* source, Flux* destination, size_t bufferSize = 0);

// The same run through a buffer the caller keeps across runs: *held bytes
// are allocated in buffer, which grows when these streams need more. A run
// cut short by a fatal stop then leaves no buffer behind.
PumpResult pumpStreamsThrough(Flux* source, Flux* destination, AlignedBuffer* buffer,
                              size_t* held);

#endif
