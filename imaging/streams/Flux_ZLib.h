// Flux_ZLib.h -- the compressed byte stream: backup data as consecutive
// zlib streams of 2147483647 uncompressed bytes each but the last.
#ifndef TARVELKIT_IMAGING_STREAMS_FLUX_ZLIB_H
#define TARVELKIT_IMAGING_STREAMS_FLUX_ZLIB_H

#include <cstddef>
#include <cstdint>
#include <zlib.h>

#include "foundation/AlignedBuffer.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/StreamMessages.h"

class ParallelDeflate;

// Format: zlib streams (RFC 1950, window 15, memory level 8, default
// strategy, the level chosen) that follow each other with no gap and cross
// the files of the set wherever those end. Each holds exactly kStreamBytes
// of data but the last, which holds the rest, possibly nothing; a set
// always ends with one. Writing builds the zlib streams from blocks
// deflated on every usable processor (ParallelDeflate).
class Flux_ZLib : public Flux_Octet
{
public:
    static const uint64_t kStreamBytes = 2147483647;

    // Owns support (null for a parked copy). level is the compression level
    // for writing; reading ignores it.
    Flux_ZLib(Support_Octet* support, int level);
    ~Flux_ZLib() override;

    // Bytes passed in the support's current file, less the compressed
    // bytes read ahead and not yet inflated.
    uint64_t getPosition() override;
    void applyOptions() override;
    void startRead() override;
    void startWrite() override;
    // Fewer bytes than asked only at the end of the data. Damaged data,
    // data that end inside a zlib stream and bytes after the last one are
    // fatal ("Error when inflating data.").
    uint64_t read(void* buffer, size_t capacity) override;
    uint64_t write(const void* data, size_t length) override;
    char* endRead() override;
    // Always ends the data with a zlib stream, even an empty one.
    char* endWrite() override;

    void restoreState(FluxOctetState* state, uint64_t skip) override;
    // Inflates the bytes passed over; running short is fatal.
    void skipForward(uint64_t count) override;
    FluxOctetState* saveState() override;
    uint64_t getStateSize() override;
    bool duplicate(Flux_Octet* destination, Flux_Octet* source) override;

    uint64_t getBufferSize() const { return bufferSize; }
    uint64_t getCheckpointInterval() const { return checkpointInterval; }

protected:
    // Returns the owned compressor of a write into support; one worker per
    // usable processor that the memory budget holds.
    virtual ParallelDeflate* createDeflater(Support_Octet* byteSupport, int compressionLevel);

private:
    enum { kNoStream = 0, kInflating = 1, kDeflating = 2 };

    void setupZlibBuffers();
    // Ends the program with the message, zlib's own text added when it
    // gave one.
    [[noreturn]] void raiseFluxError(StreamMessage message);
    // Ends the zlib stream under way, whichever direction; false on failure.
    bool endZlibStream();

    // Writing. Ends the program for the compressor's failure: its memory
    // text, or the message with zlib's text.
    [[noreturn]] void raiseDeflateFailure(StreamMessage message);
    // Reading.
    bool refill();
    void checkpointIfDue(bool atRefill);
    // Whether a restart point may be taken now; reserves its memory when
    // the reservation made up front is spent.
    bool reservePoint(bool required);
    void inflateToStreamEnd();
    void checkEndOfData();

    uint64_t bufferSize;
    AlignedBuffer buffer;
    z_stream zstream;
    int zlibMode;
    int level;
    uint8_t* skipBuffer;
    size_t skipBufferSize;
    uint64_t checkpointInterval;
    uint64_t buffersSinceCheckpoint;
    // Restart points reserved in the memory budget by setupZlibBuffers.
    uint64_t expectedCheckpoints;
    // Stream position at the last restart point of the main pass.
    uint64_t positionAtCheckpoint;
    // The zlib stream being read has reported its end.
    bool streamEnded;
    // Owned; only while writing.
    ParallelDeflate* deflater = nullptr;
};

#endif
