// SupportRecognitionHold.cpp -- the recognition sectors of an element held
// back while a restore or copy writes it, and written last.
#include "imaging/supports/Support_Bloc.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FormatAllocated.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/RecognitionHold.h"
#include "imaging/supports/SupportMessages.h"

namespace {

char* sectorWriteErrorText(const Support_Bloc* support, uint64_t sector)
{
    char* address = support->sectorAddressText(sector);
    char* text = formatAllocated(messageText(msgSupportWriteError), address);
    free(address);
    return text;
}

}  // namespace

void Support_Bloc::holdSector(uint64_t sector, bool copy)
{
    if (sector >= sectorCount || sectorSize == 0)
        return;
    if (hold == nullptr)
        hold = new RecognitionHold(sectorSize);
    if (!hold->add(sector, copy) || !hold->isEngaged())
        return;
    // Added while the pass writes: its content is kept and zeroed now,
    // before any write of the pass can reach it.
    size_t index = hold->firstHeldIn(sector, sector + 1);
    unsigned char* bytes = hold->bytesAt(index);
    readInBounds(sector, 1, bytes, nullptr);
    if (holdsNothingAt(sector))
        return;
    unsigned char* zeros = static_cast<unsigned char*>(calloc(1, sectorSize));
    writeSectorsChecked(sector, 1, zeros, nullptr, opened);
    free(zeros);
}

// The medium's content of each held sector is kept, so that a sector the
// pass never writes gets it back at the end, then zeros replace it.
bool Support_Bloc::engageHold(ErrorCallback callback)
{
    hold->setEngaged();
    unsigned char* zeros = static_cast<unsigned char*>(calloc(1, sectorSize));
    bool ok = true;
    for (size_t i = 0; i < hold->getCount(); ++i) {
        uint64_t sector = hold->getSector(i);
        readInBounds(sector, 1, hold->bytesAt(i), nullptr);
        if (holdsNothingAt(sector))
            continue;
        ok = writeSectorsChecked(sector, 1, zeros, callback, opened) && ok;
    }
    free(zeros);
    return ok;
}

bool Support_Bloc::writeAroundHold(uint64_t first, uint64_t count, const unsigned char* buffer,
                                   ErrorCallback callback)
{
    bool ok = true;
    if (!hold->isEngaged())
        ok = engageHold(callback);
    uint64_t end = first + count;
    uint64_t sector = first;
    size_t bytesPerSector = sectorSize;
    while (sector < end) {
        size_t index = hold->firstHeldIn(sector, end);
        uint64_t stop = index < hold->getCount() ? hold->getSector(index) : end;
        if (stop > sector)
            ok = writeSectorsChecked(sector, stop - sector,
                                     buffer + (size_t)(sector - first) * bytesPerSector, callback,
                                     opened) &&
                 ok;
        if (stop == end)
            break;
        memcpy(hold->bytesAt(index), buffer + (size_t)(stop - first) * bytesPerSector,
               bytesPerSector);
        sector = stop + 1;
    }
    return ok;
}

void Support_Bloc::overlayHeld(uint64_t first, uint64_t count, unsigned char* buffer)
{
    if (!hold->isEngaged())
        return;
    uint64_t end = first + count;
    for (size_t i = 0; i < hold->getCount(); ++i) {
        uint64_t sector = hold->getSector(i);
        if (sector >= first && sector < end)
            memcpy(buffer + (size_t)(sector - first) * sectorSize, hold->bytesAt(i), sectorSize);
    }
}

// Order of a complete pass: every other sector reaches the medium first,
// then the held copies, then the primaries, each step synced before the
// next. A repair tool may take the copies for the element, so they must
// be whole before a primary says there is one. Primaries go one at a time
// from the highest sector down, each synced, so that a power cut finds at
// most one of them unsettled and the sectors with the signatures (sector
// 0, the start of the first superblock) come last. An interruption
// anywhere before leaves sector 0 or the first superblock zero.
char* Support_Bloc::releaseHeldSectors(bool complete)
{
    RecognitionHold* held = hold;
    hold = nullptr;
    if (held == nullptr)
        return nullptr;
    char* error = nullptr;
    if (complete && held->isEngaged()) {
        error = fillUnwritten();
        if (error == nullptr)
            error = syncWrites();
        if (error == nullptr)
            error = writeHeld(held, true);
        if (error == nullptr)
            error = syncWrites();
        if (error == nullptr)
            error = writeHeld(held, false);
        IO_Wrapper::notifyModification();
    }
    delete held;
    return error;
}

char* Support_Bloc::writeHeld(RecognitionHold* held, bool copies)
{
    // Sector numbers are few: a selection from the top each time.
    uint64_t below = UINT64_MAX;
    for (;;) {
        size_t next = held->getCount();
        for (size_t i = 0; i < held->getCount(); ++i) {
            uint64_t sector = held->getSector(i);
            if (held->isCopy(i) == copies && sector < below &&
                (next == held->getCount() || sector > held->getSector(next)))
                next = i;
        }
        if (next == held->getCount())
            return nullptr;
        below = held->getSector(next);
        if (!writeSectorsChecked(below, 1, held->bytesAt(next), nullptr, opened))
            return sectorWriteErrorText(this, below);
        if (!copies) {
            char* error = syncWrites();
            if (error != nullptr)
                return error;
        }
        if (below == 0)
            return nullptr;
    }
}
