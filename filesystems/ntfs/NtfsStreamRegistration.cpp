// NtfsStreamRegistration.cpp -- the NTFS stream creator.
#include "filesystems/ntfs/NtfsStreamRegistration.h"

#include "filesystems/ntfs/Flux_NTFS.h"
#include "imaging/streams/FluxCreators.h"

// A restore stream opens its driver once the volume is written, not on the
// old content of the destination.
Flux_Bloc* createNtfsStream(Support_Bloc* support, bool reading, bool sameDescription,
                            uint64_t maximumSize)
{
    Flux_NTFS* stream = new Flux_NTFS(support, reading, sameDescription, maximumSize);
    if (reading && !stream->openAtCreation()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void registerNtfsStream()
{
    FluxCreators::ntfs = createNtfsStream;
}
