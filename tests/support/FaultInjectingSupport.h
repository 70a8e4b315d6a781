// FaultInjectingSupport.h -- a support that passes every transfer to a
// real one and injects the faults of a machine that dies or a medium that
// fails: the run stops after a number of sector writes, or a sync fails.
#ifndef TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_SUPPORT_H
#define TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_SUPPORT_H

#include <cstdint>
#include <string>

#include "imaging/supports/Support_Bloc.h"

// The wrapper has the real support's geometry and an identity of its own;
// it holds one use of the real support and opens it with its own opening.
// Like every support it registers itself with one use: give it back with
// release(0).
class FaultInjectingSupport : public Support_Bloc
{
public:
    explicit FaultInjectingSupport(Support_Bloc* inner);
    ~FaultInjectingSupport() override;

    // Once limit sectors have been written, stop runs before any further
    // sector reaches the real support; a write that crosses the limit
    // writes its sectors up to it first. stop must not return (a child
    // that _exits, as a kill would end the program).
    void stopAfterSectorWrites(uint64_t limit, void (*stop)());
    // Every sync from now on fails with an owned copy of text.
    void failSyncs(const std::string& text) { syncFailure = text; }

    uint64_t getSectorWrites() const { return sectorWrites; }
    uint64_t getSyncs() const { return syncs; }

    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    char* syncWrites() override;
    char* complete() override;
    bool retrySingleSectors() const override { return inner->retrySingleSectors(); }
    const char* open() override;
    void close() override;

private:
    Support_Bloc* inner;
    uint64_t sectorWrites = 0;
    uint64_t syncs = 0;
    uint64_t stopLimit = UINT64_MAX;
    void (*stop)() = nullptr;
    std::string syncFailure;
};

#endif
