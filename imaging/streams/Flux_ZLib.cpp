// Flux_ZLib.cpp -- the compressed byte stream.
#include "imaging/streams/Flux_ZLib.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FatalStop.h"
#include "foundation/MemoryBudget.h"
#include "foundation/Options.h"
#include "foundation/TransferSizing.h"
#include "host/ProcessorCount.h"
#include "host/TransferLimits.h"
#include "imaging/backup/OptionsFluxOctet.h"
#include "imaging/backup/Support_Octet.h"
#include "imaging/streams/FluxOctetStateList.h"
#include "imaging/streams/FluxZlibState.h"
#include "imaging/streams/ParallelDeflate.h"

namespace {

// Memory of one restart point: the state and zlib's copy of the
// decompressor with its 32 KiB window.
const uint64_t kZlibStateSize = 40072;

// Restart points closer than this in compressed data cost the pass more
// in decompressor copies than they save a random read in replay: a replay
// of a few MiB takes a few hundredths of a second.
const uint64_t kLeastSpacing = 4 << 20;

// Data that compress well replay many output bytes per compressed byte: a
// point is also taken once this much output has passed since the last
// one, so that no replay inflates more than that.
const uint64_t kOutputSpacing = 16 << 20;

// The compressed buffer for random access, in transfer units: every
// random read refills it once.
const uint64_t kRandomAccessUnits = 2;

// Output of one inflate call.
const size_t kInflatePiece = 256 << 10;

uint64_t largerOf(uint64_t a, uint64_t b)
{
    return a > b ? a : b;
}

}  // namespace

Flux_ZLib::Flux_ZLib(Support_Octet* byteSupport, int compressionLevel)
    : Flux_Octet(1, byteSupport), bufferSize(0), zlibMode(kNoStream), level(compressionLevel),
      skipBuffer(nullptr), skipBufferSize(0), checkpointInterval(0), buffersSinceCheckpoint(0),
      expectedCheckpoints(0), positionAtCheckpoint(0), streamEnded(false)
{
    memset(&zstream, 0, sizeof(zstream));
}

Flux_ZLib::~Flux_ZLib()
{
    delete deflater;
    buffer.release();
    if (!inSegmentationFault())
        free(skipBuffer);
    endZlibStream();
}

bool Flux_ZLib::endZlibStream()
{
    int result = Z_OK;
    if (zlibMode == kInflating)
        result = inflateEnd(&zstream);
    else if (zlibMode == kDeflating)
        result = deflateEnd(&zstream);
    zlibMode = kNoStream;
    // deflateEnd reports a stream ended before its finish; it is freed all
    // the same.
    return result == Z_OK || result == Z_DATA_ERROR;
}

uint64_t Flux_ZLib::getPosition()
{
    uint64_t passed = Flux_Octet::getPosition();
    if (zlibMode != kInflating)
        return passed;
    return passed > zstream.avail_in ? passed - zstream.avail_in : 0;
}

void Flux_ZLib::applyOptions()
{
    Flux_Octet::applyOptions();
    OptionsFluxOctet* options =
        optionsAs<OptionsFluxOctet>();
    if (options != nullptr)
        options->setCompressionLevel(level);
}

void Flux_ZLib::raiseFluxError(StreamMessage message)
{
    const char* base = messageText(message);
    const char* zlibText = zstream.msg;
    if (zlibText == nullptr) {
        callFonctionErreurFatale(base, kFatalCallTree);
    }
    // "Text." becomes "Text:\n<zlib's text>\n".
    size_t baseLength = strlen(base);
    size_t zlibLength = strlen(zlibText);
    char* text = static_cast<char*>(allocMemory(baseLength + zlibLength + 3));
    memcpy(text, base, baseLength);
    if (baseLength > 0)
        text[baseLength - 1] = ':';
    text[baseLength] = '\n';
    memcpy(text + baseLength + 1, zlibText, zlibLength);
    text[baseLength + 1 + zlibLength] = '\n';
    text[baseLength + 2 + zlibLength] = '\0';
    callFonctionErreurFatale(text, kFatalCallTree);
}

// Buffers are sized from the memory budget. For random access the
// compressed buffer is the smallest transfer that reads well, since every
// random read refills it once; the restart points may take about half of
// the free memory, yet lie at least kLeastSpacing apart (at most half the
// stream), so that making them stays a small share of the pass.
void Flux_ZLib::setupZlibBuffers()
{
    const uint64_t unit = maxTransferBytes();
    bufferSize = roundTransferSize(2 * unit, 8);
    if (checkpointMode != 0) {
        bufferSize = largerOf(bufferSize / 2, 2 * unit);
        if (!inSegmentationFault())
            free(skipBuffer);
        skipBufferSize = 4 * unit;
        skipBuffer = static_cast<uint8_t*>(allocMemory(skipBufferSize));

        uint64_t total = support->getDataSize();
        int32_t fitting = countItemsThatFit(2);
        uint64_t states = fitting > 0 ? static_cast<uint64_t>(fitting) / kZlibStateSize : 0;
        uint64_t spacing = total / largerOf(states, 2);
        uint64_t least = kLeastSpacing < total / 2 ? kLeastSpacing : total / 2;
        spacing = largerOf(spacing, least);
        if (spacing == 0)
            spacing = 1;
        if (bufferSize > kRandomAccessUnits * unit)
            bufferSize = kRandomAccessUnits * unit;
        if (spacing < bufferSize)
            bufferSize = largerOf(spacing, 2 * unit);
        checkpointInterval = (spacing + bufferSize - 1) / bufferSize;
        uint64_t span = checkpointInterval * bufferSize;
        expectedCheckpoints = (total + span - 1) / span + 1;
        if (checkpoints != nullptr)
            checkpoints->reserve(static_cast<size_t>(expectedCheckpoints));
        reserveMemory(getStateSize() * expectedCheckpoints);
        buffersSinceCheckpoint = 0;
        positionAtCheckpoint = 0;
    }
    buffer.allocate(static_cast<size_t>(bufferSize), ioBufferAlignment());

    // zlib's default allocator, no input, no output yet.
    memset(&zstream, 0, sizeof(zstream));
}

void Flux_ZLib::startRead()
{
    if (zlibMode != kNoStream)
        raiseFluxError(msgZlibInflateInitError);
    setupZlibBuffers();
    if (inflateInit(&zstream) != Z_OK)
        raiseFluxError(msgZlibInflateInitError);
    zlibMode = kInflating;
    streamEnded = false;
    Flux_Octet::startRead();
}

void Flux_ZLib::startWrite()
{
    if (zlibMode != kNoStream)
        raiseFluxError(msgZlibDeflateInitError);
    Flux_Octet::startWrite();
    deflater = createDeflater(support, level);
    if (!deflater->start())
        raiseDeflateFailure(msgZlibDeflateInitError);
    zlibMode = kDeflating;
}

// ---- Writing -------------------------------------------------------------

ParallelDeflate* Flux_ZLib::createDeflater(Support_Octet* byteSupport, int compressionLevel)
{
    size_t workers = ParallelDeflate::countWorkers(usableProcessorCount());
    return new ParallelDeflate(byteSupport, compressionLevel, workers, kStreamBytes);
}

void Flux_ZLib::raiseDeflateFailure(StreamMessage message)
{
    if (deflater == nullptr)
        raiseFluxError(message);
    const ParallelDeflate::T_Failure& failure = deflater->getFailure();
    if (failure.kind == ParallelDeflate::kNoMemory)
        notEnoughMemory(failure.bytes);
    zstream.msg = const_cast<char*>(failure.zlibText);
    raiseFluxError(message);
}

uint64_t Flux_ZLib::write(const void* data, size_t length)
{
    if (deflater == nullptr || !deflater->write(data, length))
        raiseDeflateFailure(msgZlibDeflateError);
    position += length;
    return length;
}

char* Flux_ZLib::endWrite()
{
    if (zlibMode == kDeflating) {
        if (!deflater->finish())
            raiseDeflateFailure(msgZlibDeflateError);
        zlibMode = kNoStream;
        delete deflater;
        deflater = nullptr;
    }
    return Flux_Octet::endWrite();
}

// ---- Reading -------------------------------------------------------------

// Reads the next buffer of compressed bytes; false when the support had
// nothing more.
bool Flux_ZLib::refill()
{
    checkpointIfDue(true);
    uint64_t count = support->read(buffer.data(), static_cast<size_t>(bufferSize));
    zstream.next_in = static_cast<Bytef*>(buffer.data());
    zstream.avail_in = static_cast<uInt>(count);
    if (count == 0)
        return false;
    if (checkpointMode == 1)
        ++buffersSinceCheckpoint;
    return true;
}

// In the main pass, records a restart point after checkpointInterval
// buffers of input (only at a refill, where no input is pending), or
// after kOutputSpacing bytes of output (wherever the output stands).
void Flux_ZLib::checkpointIfDue(bool atRefill)
{
    if (checkpointMode != 1)
        return;
    bool spaced = atRefill && buffersSinceCheckpoint >= checkpointInterval;
    if (!spaced && position - positionAtCheckpoint < kOutputSpacing)
        return;
    if (!reservePoint(spaced))
        return;
    addCheckpoint();
    buffersSinceCheckpoint = 0;
    positionAtCheckpoint = position;
}

// The points reserved up front cover those of the compressed spacing; a
// point beyond them reserves its own share, which the list gives back as
// it records it. A point for the output spacing alone is skipped when half
// the free memory cannot hold it.
bool Flux_ZLib::reservePoint(bool required)
{
    if (checkpoints == nullptr || checkpoints->getSize() < expectedCheckpoints)
        return true;
    if (!required) {
        int32_t fitting = countItemsThatFit(2);
        if (fitting <= 0 || static_cast<uint64_t>(fitting) < getStateSize())
            return false;
    }
    reserveMemory(getStateSize());
    return true;
}

// The data may end only after a zlib stream has ended, with nothing after
// it and the whole set read.
void Flux_ZLib::checkEndOfData()
{
    if (!streamEnded || zstream.avail_in != 0 || !support->isAtEnd())
        raiseFluxError(msgZlibInflateError);
}

// The output of a full zlib stream is complete, yet its end code and check
// value may lie in input not read yet: inflate with no output room until
// zlib reports the end, then start the next stream on the input that
// follows.
void Flux_ZLib::inflateToStreamEnd()
{
    Bytef noRoom;
    while (!streamEnded) {
        if (zstream.avail_in == 0 && !refill())
            raiseFluxError(msgZlibInflateError);
        zstream.next_out = &noRoom;
        zstream.avail_out = 0;
        int result = inflate(&zstream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            streamEnded = true;
        else if (result != Z_OK)
            raiseFluxError(msgZlibInflateError);
    }
    if (inflateReset(&zstream) != Z_OK)
        raiseFluxError(msgZlibInflateError);
    streamEnded = false;
}

// Each chunk of output stays within one zlib stream: at most what the
// stream still holds of its kStreamBytes. A stream that ends short of
// kStreamBytes is the last one.
uint64_t Flux_ZLib::read(void* out, size_t capacity)
{
    Bytef* output = static_cast<Bytef*>(out);
    size_t produced = 0;
    for (;;) {
        if (zstream.total_out >= kStreamBytes)
            inflateToStreamEnd();
        if (produced == capacity)
            return produced;
        uint64_t room = kStreamBytes - zstream.total_out;
        size_t chunk = capacity - produced < room ? capacity - produced : static_cast<size_t>(room);
        size_t done = 0;
        while (done < chunk) {
            if (zstream.avail_in == 0 && !refill()) {
                produced += done;
                checkEndOfData();
                return produced;
            }
            // zlib sums its check value over a call's whole output once the
            // call has made it: pieces that stay in the processor's cache
            // are summed much faster.
            size_t piece = chunk - done < kInflatePiece ? chunk - done : kInflatePiece;
            zstream.next_out = output + produced + done;
            zstream.avail_out = static_cast<uInt>(piece);
            int result = inflate(&zstream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                raiseFluxError(msgZlibInflateError);
            size_t made = piece - zstream.avail_out;
            position += made;
            done += made;
            if (result == Z_OK)
                checkpointIfDue(false);
            if (result == Z_STREAM_END) {
                streamEnded = true;
                if (zstream.total_out < kStreamBytes) {
                    produced += done;
                    checkEndOfData();
                    return produced;
                }
                break;
            }
        }
        produced += done;
    }
}

char* Flux_ZLib::endRead()
{
    // With restart points the decompressor lives on for random reads.
    if (checkpointMode == 0 && zlibMode == kInflating) {
        zlibMode = kNoStream;
        if (inflateEnd(&zstream) != Z_OK)
            raiseFluxError(msgZlibInflateError);
    }
    return Flux_Octet::endRead();
}

// ---- Restart points ------------------------------------------------------

// The support position is that of the first compressed byte not given to
// the decompressor yet, so a restore refills the buffer from there.
FluxOctetState* Flux_ZLib::saveState()
{
    uint64_t next = support->getPosition() - (zlibMode == kInflating ? zstream.avail_in : 0);
    FluxZlibState* state = new FluxZlibState(position, next, streamEnded);
    if (zlibMode != kInflating || inflateCopy(&state->inflateState, &zstream) != Z_OK) {
        // The state's destructor must not end a copy that was never made.
        memset(&state->inflateState, 0, sizeof(state->inflateState));
        delete state;
        return nullptr;
    }
    return state;
}

uint64_t Flux_ZLib::getStateSize()
{
    return kZlibStateSize;
}

void Flux_ZLib::restoreState(FluxOctetState* state, uint64_t skip)
{
    Flux_Octet::restoreState(state, 0);
    FluxZlibState* zlibState = static_cast<FluxZlibState*>(state);
    if (!endZlibStream())
        raiseFluxError(msgZlibInflateInitError);
    if (inflateCopy(&zstream, &zlibState->inflateState) != Z_OK) {
        memset(&zstream, 0, sizeof(zstream));
        raiseFluxError(msgZlibInflateInitError);
    }
    zlibMode = kInflating;
    streamEnded = zlibState->streamEnded;
    zstream.next_in = static_cast<Bytef*>(buffer.data());
    zstream.avail_in = 0;
    zstream.msg = nullptr;
    skipForward(skip);
}

void Flux_ZLib::skipForward(uint64_t count)
{
    while (count > 0) {
        size_t piece = count < skipBufferSize ? static_cast<size_t>(count) : skipBufferSize;
        if (read(skipBuffer, piece) != piece)
            raiseFluxError(msgZlibInflateError);
        count -= piece;
    }
}

// A parked copy keeps its unread input as a place in its own copy of the
// buffer; it is only copied back onto the stream it was taken from, which
// then goes on with the same input and the same decompressor.
bool Flux_ZLib::duplicate(Flux_Octet* destinationStream, Flux_Octet* sourceStream)
{
    Flux_ZLib* source = static_cast<Flux_ZLib*>(sourceStream);
    Flux_ZLib* destination = static_cast<Flux_ZLib*>(destinationStream);
    if (destination == nullptr) {
        destination = new Flux_ZLib(nullptr, source->level);
        keptCopy = destination;
    }
    Flux_Octet::duplicate(destination, source);

    if (source->buffer.data() == nullptr) {
        destination->buffer.release();
    } else {
        if (destination->buffer.data() == nullptr || destination->bufferSize != source->bufferSize)
            destination->buffer.allocate(static_cast<size_t>(source->bufferSize), ioBufferAlignment());
        memcpy(destination->buffer.data(), source->buffer.data(), static_cast<size_t>(source->bufferSize));
    }
    destination->bufferSize = source->bufferSize;
    destination->buffersSinceCheckpoint = source->buffersSinceCheckpoint;
    destination->positionAtCheckpoint = source->positionAtCheckpoint;
    destination->streamEnded = source->streamEnded;

    if (!destination->endZlibStream())
        return false;
    int result = Z_OK;
    if (source->zlibMode == kInflating)
        result = inflateCopy(&destination->zstream, &source->zstream);
    else if (source->zlibMode == kDeflating)
        result = deflateCopy(&destination->zstream, &source->zstream);
    else
        memset(&destination->zstream, 0, sizeof(destination->zstream));
    if (result != Z_OK) {
        memset(&destination->zstream, 0, sizeof(destination->zstream));
        return false;
    }
    destination->zlibMode = source->zlibMode;

    // The unread input moves to the same place in the destination's buffer.
    const Bytef* sourceStart = static_cast<const Bytef*>(source->buffer.data());
    if (source->zlibMode == kInflating && sourceStart != nullptr &&
        source->zstream.next_in >= sourceStart &&
        source->zstream.next_in <= sourceStart + source->bufferSize) {
        destination->zstream.next_in = static_cast<Bytef*>(destination->buffer.data()) +
                                       (source->zstream.next_in - sourceStart);
    }
    return true;
}
