// FaultInjectingSupport.h -- a support that passes every transfer to a
// real one and injects the faults of a machine that dies or a medium that
// fails: the run stops after a number of sector writes or syncs, a sync
// fails, or the power is cut and the writes no sync has covered are each
// kept or lost at random.
#ifndef TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_SUPPORT_H
#define TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_SUPPORT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
    // The same before sync number limit (from 1) reaches the real support.
    void stopBeforeSync(uint64_t limit, void (*stop)());
    // Power-cut mode: from now on the content each sector had at the last
    // sync is kept, and at a stop every sector written since is, at random
    // by seed, left as written or given that content back, as a disk's
    // cache loses or keeps what it was not told to flush. A run without a
    // stop can cut with cutPower.
    void losePendingWritesAtStop(unsigned seed);
    void cutPower();
    // Every sync from now on fails with an owned copy of text.
    void failSyncs(const std::string& text) { syncFailure = text; }

    uint64_t getSectorWrites() const { return sectorWrites; }
    uint64_t getSyncs() const { return syncs; }

    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    char* syncWrites() override;
    char* fillUnwritten() override { return inner->fillUnwritten(); }
    bool holdsNothingAt(uint64_t sector) const override { return inner->holdsNothingAt(sector); }
    char* complete() override;
    bool retrySingleSectors() const override { return inner->retrySingleSectors(); }
    const char* open() override;
    void close() override;

private:
    // Keeps the synced content of the sectors a write is about to change.
    void notePending(uint64_t first, uint32_t count);
    void halt();

    Support_Bloc* inner;
    uint64_t sectorWrites = 0;
    uint64_t syncs = 0;
    uint64_t stopLimit = UINT64_MAX;
    uint64_t syncStopLimit = UINT64_MAX;
    void (*stop)() = nullptr;
    std::string syncFailure;
    bool powerCut = false;
    unsigned cutSeed = 0;
    std::map<uint64_t, std::vector<unsigned char>> pending;   // sector -> synced content
};

#endif
