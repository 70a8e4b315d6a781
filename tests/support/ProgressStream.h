// ProgressStream.h -- a stream that only answers what a progress display
// asks: its description of kind 5 (null for any other kind, or when none is
// given), its size and position, which the test moves. Header only, so the
// screen probe uses it too.
#ifndef TARVELKIT_TESTS_SUPPORT_PROGRESS_STREAM_H
#define TARVELKIT_TESTS_SUPPORT_PROGRESS_STREAM_H

#include "foundation/Allocation.h"
#include "foundation/StringArray.h"
#include "imaging/streams/Flux.h"

class ProgressStream : public Flux
{
public:
    ProgressStream(const char* description, uint64_t size) : Flux(kKindBytes), description(description), size(size)
    {
    }
    char* getDescription(int kind) override
    {
        return kind == 5 && description != nullptr ? duplicateString(description) : nullptr;
    }
    uint64_t getSize() override { return size; }
    uint64_t getPosition() override { return position; }
    const char* checkFileCreation(const char*, int) override { return nullptr; }
    const char* checkRestoreFiles(const StringArray&) override { return nullptr; }
    void fillHeader(EnTete::T_Header*, EnTete::T_RestoreLimits*) override {}
    void applyOptions() override {}
    void startRead() override {}
    void startWrite() override {}
    uint64_t read(void*, size_t) override { return 0; }
    uint64_t write(const void*, size_t length) override { return length; }
    char* endRead() override { return nullptr; }
    char* endWrite() override { return nullptr; }

    // Not owned: a literal or a text that outlives the stream.
    const char* description;
    uint64_t size;
    uint64_t position = 0;
};

#endif
