// FaultInjectingSupport.cpp -- the wrapper's transfers and faults.
#include "support/FaultInjectingSupport.h"

#include "foundation/Allocation.h"

FaultInjectingSupport::FaultInjectingSupport(Support_Bloc* inner)
    : Support_Bloc(inner->getSectorSize(), inner->getFirstSector(), inner->getSectorCount(),
                   inner->getSectorsPerTrack(), inner->getHeads(), inner->getCylinders(),
                   inner->getChsAccess(), inner->getMediaDescriptor(), inner->getBiosDriveNumber()),
      inner(inner->acquire(0))
{
}

FaultInjectingSupport::~FaultInjectingSupport()
{
    releaseOrClose();
    inner->release(0);
}

void FaultInjectingSupport::stopAfterSectorWrites(uint64_t limit, void (*stopCall)())
{
    stopLimit = limit;
    stop = stopCall;
}

bool FaultInjectingSupport::readSectors(uint64_t first, uint32_t count, void* buffer,
                                        ErrorCallback callback)
{
    return inner->readSectors(first, count, buffer, callback);
}

bool FaultInjectingSupport::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                                         ErrorCallback callback)
{
    if (stop != nullptr && sectorWrites + count > stopLimit) {
        uint32_t allowed = (uint32_t)(stopLimit - sectorWrites);
        if (allowed > 0)
            inner->writeSectors(first, allowed, buffer, callback);
        sectorWrites += allowed;
        stop();
    }
    sectorWrites += count;
    return inner->writeSectors(first, count, buffer, callback);
}

char* FaultInjectingSupport::syncWrites()
{
    ++syncs;
    if (!syncFailure.empty())
        return duplicateString(syncFailure.c_str());
    return inner->syncWrites();
}

char* FaultInjectingSupport::complete()
{
    char* text = Support_Bloc::complete();
    char* innerText = inner->complete();
    if (text == nullptr)
        return innerText;
    free(innerText);
    return text;
}

const char* FaultInjectingSupport::open()
{
    return inner->ensureOpen();
}

void FaultInjectingSupport::close()
{
    inner->releaseOrClose();
}
