// StreamRestore.cpp -- the restore-stream targets' common run.
#include "fuzz/StreamRestore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/AlignedBuffer.h"
#include "fuzz/FuzzStop.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/supports/Flux_Bloc.h"
#include "program/start/ModuleRegistration.h"
#include "support/MemoryByteSupport.h"
#include "support/MemorySupport.h"
#include "support/StreamBytes.h"
#include "support/StreamOptions.h"
#include "support/StreamPump.h"

namespace {

// What one run makes is held here, outside the guarded call, so that a run
// cut short by a fatal stop gives it all back as a finished run does.
struct Run
{
    StreamMaker make;
    uint8_t flags;
    MemorySupport* support;
    MemoryByteSupport* bytes;
    Flux* source;
    Flux_Bloc* stream;
    AlignedBuffer* buffer;
    size_t* held;
};

void ignoreError(const char*) {}

// The input's copy lives in storage kept across runs, lent to each run's
// byte support: a fresh block of megabytes per run cost more than the
// restore itself.
std::vector<uint8_t>* spareBytes()
{
    static std::vector<uint8_t>* spare = new std::vector<uint8_t>();
    return spare;
}

// The streams open their volume through the registered driver kinds.
void registerDriversOnce()
{
    static bool registered = false;
    if (!registered) {
        registerFilesystemDrivers();
        registered = true;
    }
}

void restore(void* context)
{
    Run* run = static_cast<Run*>(context);
    run->stream = run->make(run->support, false);
    if (run->stream == nullptr)
        return;
    run->stream->setFlags(run->flags);
    run->stream->setErrorCallback(ignoreError);
    run->stream->setFatalErrorCallback(keepTextAndStop);
    pumpStreamsThrough(run->source, run->stream, run->buffer, run->held);
}

// A stream ends its work in its destructor too (uses given back, buffers
// freed); should that stop again, what is left stays behind.
void deleteStreams(void* context)
{
    Run* run = static_cast<Run*>(context);
    Flux_Bloc* stream = run->stream;
    run->stream = nullptr;
    delete stream;
    Flux* source = run->source;
    run->source = nullptr;
    if (source != nullptr)
        run->bytes->bytes.swap(*spareBytes());
    delete source;
}

// Zeroes what the run wrote, the whole volume but for that: the next run
// starts on an empty volume without clearing megabytes it never touched.
void clearWritten(MemorySupport* support)
{
    uint64_t sectors = support->getSectorCount();
    for (const MemorySupport::Transfer& t : support->transfers) {
        if (!t.write || t.first >= sectors)
            continue;
        uint64_t count = t.count < sectors - t.first ? t.count : sectors - t.first;
        memset(support->sectorData(t.first), 0, size_t(count * support->getSectorSize()));
    }
    support->transfers.clear();
}

}  // namespace

void restoreStream(StreamMaker make, uint8_t flags, uint64_t sectors, const uint8_t* data,
                   size_t size)
{
    // The options are the global ones while they live: "-nocrc" lets the
    // damaged data through to the parsers behind the CRC.
    registerDriversOnce();
    static StreamOptions* options = nullptr;
    if (options == nullptr) {
        options = new StreamOptions();
        options->noCrc = true;
    }
    // One volume and one copy buffer for the process: the volume starts
    // empty, the written sectors are zeroed after each run.
    static MemorySupport* support = nullptr;
    static AlignedBuffer* buffer = nullptr;
    static size_t held = 0;
    if (support == nullptr) {
        support = new MemorySupport(sectors, 512);
        buffer = new AlignedBuffer();
    }
    spareBytes()->assign(data, data + size);
    MemoryByteSupport* bytes = new MemoryByteSupport();
    bytes->bytes.swap(*spareBytes());
    Run run = { make, flags, support, bytes, new Flux_Octet(0, bytes), nullptr, buffer, &held };
    support->ensureOpen();
    runUntilStop(restore, &run);
    runUntilStop(deleteStreams, &run);
    support->releaseOrClose();
    clearWritten(support);
}

void saveSeedWhenAsked(StreamMaker make, uint8_t flags)
{
    const char* image = getenv("TARVELKIT_SEED_IMAGE");
    const char* out = getenv("TARVELKIT_SEED_OUT");
    if (image == nullptr || out == nullptr)
        return;
    registerDriversOnce();
    FILE* in = fopen(image, "rb");
    if (in == nullptr)
        exit(1);
    std::vector<uint8_t> content;
    unsigned char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof(block), in)) != 0)
        content.insert(content.end(), block, block + got);
    fclose(in);
    MemorySupport* support = new MemorySupport((content.size() + 511) / 512, 512);
    std::copy(content.begin(), content.end(), support->sectorData(0));
    support->ensureOpen();
    Flux_Bloc* save = make(support, true);
    if (save == nullptr)
        exit(1);
    save->setFlags(uint8_t(save->getFlags() | flags));
    std::vector<uint8_t> stream;
    bool ok = saveToBytes(save, &stream).ok;
    FILE* file = fopen(out, "wb");
    if (!ok || file == nullptr || fwrite(stream.data(), 1, stream.size(), file) != stream.size())
        exit(1);
    fclose(file);
    exit(0);
}
