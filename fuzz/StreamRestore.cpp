// StreamRestore.cpp -- the restore-stream targets' common run.
#include "fuzz/StreamRestore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzStop.h"
#include "imaging/streams/Flux_Bloc.h"
#include "program/ModuleRegistration.h"
#include "support/MemorySupport.h"
#include "support/StreamBytes.h"
#include "support/StreamOptions.h"

namespace {

struct Run
{
    StreamMaker make;
    uint8_t flags;
    MemorySupport* support;
    const std::vector<uint8_t>* bytes;
};

void ignoreError(const char*) {}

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
    Flux_Bloc* stream = run->make(run->support, false);
    if (stream == nullptr)
        return;
    stream->setFlags(run->flags);
    stream->setErrorCallback(ignoreError);
    stream->setFatalErrorCallback(keepTextAndStop);
    restoreFromBytes(*run->bytes, stream);
    delete stream;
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
    std::vector<uint8_t> bytes(data, data + size);
    // One volume for the process, emptied before each run: a stopped run
    // keeps the uses its stream took, so a volume per run would stay behind.
    static MemorySupport* support = nullptr;
    if (support == nullptr)
        support = new MemorySupport(sectors, 512);
    memset(support->sectorData(0), 0, size_t(support->getSectorCount() * 512));
    support->ensureOpen();
    Run run = { make, flags, support, &bytes };
    runUntilStop(restore, &run);
    support->releaseOrClose();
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
