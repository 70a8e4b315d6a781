// FaultInjectingSupport.cpp -- the wrapper's transfers and faults.
#include "support/FaultInjectingSupport.h"

#include <algorithm>

#include "foundation/Allocation.h"

// The geometry is copied from the real support, and acquire(0) takes the use the wrapper holds of
// it.
FaultInjectingSupport::FaultInjectingSupport(Support_Bloc* inner)
    : Support_Bloc(inner->getSectorSize(), inner->getFirstSector(), inner->getSectorCount(),
                   inner->getSectorsPerTrack(), inner->getHeads(), inner->getCylinders(),
                   inner->getChsAccess(), inner->getMediaDescriptor(), inner->getBiosDriveNumber()),
      inner(inner->acquire(0))
{
}

FaultInjectingSupport::~FaultInjectingSupport()
{
    // The wrapper's own opening is closed before its use of the real support is given back.
    releaseOrClose();
    inner->release(0);
}

void FaultInjectingSupport::stopAfterSectorWrites(uint64_t limit, void (*stopCall)())
{
    // Both stop kinds share one stop function, and the later call sets it for both.
    stopLimit = limit;
    stop = stopCall;
}

void FaultInjectingSupport::stopBeforeSync(uint64_t limit, void (*stopCall)())
{
    syncStopLimit = limit;
    stop = stopCall;
}

void FaultInjectingSupport::losePendingWritesAtStop(unsigned seed)
{
    powerCut = true;
    cutSeed = seed;
    pending.clear();
}

void FaultInjectingSupport::notePending(uint64_t first, uint32_t count)
{
    if (!powerCut || count == 0)
        return;
    // One read for the whole transfer; past the end of a growing file the
    // synced content is nothing, which zeros stand for.
    std::vector<unsigned char> before((size_t)count * sectorSize);
    if (!inner->readSectors(first, count, before.data(), nullptr))
        std::fill(before.begin(), before.end(), 0);
    for (uint64_t i = 0; i < count; ++i) {
        // Only the first write to a sector since the last sync records its content. Example:
        // sector 5 written twice before a sync keeps the content from before the first write, not
        // the unsynced middle one.
        if (pending.count(first + i) != 0)
            continue;
        const unsigned char* bytes = before.data() + (size_t)i * sectorSize;
        pending[first + i].assign(bytes, bytes + sectorSize);
    }
}

// Each sector on its own: a disk writes back its cache in any order.
void FaultInjectingSupport::cutPower()
{
    // The seed fixes the sequence, and pending is ordered by sector, so one seed picks the same
    // sectors each run. A set bit puts the synced content back (the write is lost); a clear bit
    // leaves the write as made. The final sync puts the result on the real support.
    unsigned state = cutSeed * 2654435761u + 7;
    for (const auto& entry : pending) {
        state = state * 1103515245u + 12345u;
        if (((state >> 16) & 1) != 0)
            inner->writeSectors(entry.first, 1, entry.second.data(), nullptr);
    }
    pending.clear();
    inner->syncWrites();
}

void FaultInjectingSupport::halt()
{
    // The cut runs before stop, since stop does not return.
    if (powerCut)
        cutPower();
    stop();
}

bool FaultInjectingSupport::readSectors(uint64_t first, uint32_t count, void* buffer,
                                        ErrorCallback callback)
{
    return inner->readSectors(first, count, buffer, callback);
}

bool FaultInjectingSupport::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                                         ErrorCallback callback)
{
    // Example: limit 10, 8 sectors written, a write of 5: allowed is 2, so the first two sectors
    // are noted and written, the count reaches 10, and halt runs.
    if (stop != nullptr && sectorWrites + count > stopLimit) {
        uint32_t allowed = (uint32_t)(stopLimit - sectorWrites);
        if (allowed > 0) {
            notePending(first, allowed);
            inner->writeSectors(first, allowed, buffer, callback);
        }
        sectorWrites += allowed;
        halt();
    }
    sectorWrites += count;
    notePending(first, count);
    return inner->writeSectors(first, count, buffer, callback);
}

char* FaultInjectingSupport::syncWrites()
{
    // The sync is counted before the check, so with limit 3 the third call halts before reaching
    // the real support. A planned failure keeps pending, so a later cut can still lose those
    // writes; a real success clears pending, as those sectors are now synced.
    ++syncs;
    if (stop != nullptr && syncs >= syncStopLimit)
        halt();
    if (!syncFailure.empty())
        return duplicateString(syncFailure.c_str());
    char* text = inner->syncWrites();
    if (text == nullptr)
        pending.clear();
    return text;
}

char* FaultInjectingSupport::complete()
{
    // Both completions always run. The wrapper's text wins when it has one, and the real support's
    // text is then freed.
    char* text = Support_Bloc::complete();
    char* innerText = inner->complete();
    if (text == nullptr)
        return innerText;
    free(innerText);
    return text;
}

const char* FaultInjectingSupport::open()
{
    // Opening and closing act on the real support through its own open and release calls.
    return inner->ensureOpen();
}

void FaultInjectingSupport::close()
{
    inner->releaseOrClose();
}
