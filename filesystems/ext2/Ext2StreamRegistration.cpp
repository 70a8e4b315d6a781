// Ext2StreamRegistration.cpp -- the ext2 stream creator.
#include "filesystems/ext2/Ext2StreamRegistration.h"

#include "filesystems/ext2/Flux_Ext2fs.h"
#include "imaging/streams/FluxCreators.h"

// A restore stream opens its driver once the volume is written, not on the
// old content of the destination.
Flux_Bloc* createExt2Stream(Support_Bloc* support, bool reading, bool sameDescription,
                            uint64_t minimumSize, uint64_t maximumSize)
{
    Flux_Ext2fs* stream = new Flux_Ext2fs(support, reading, sameDescription, minimumSize, maximumSize);
    if (reading && !stream->openAtCreation()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void registerExt2Stream()
{
    FluxCreators::ext2 = createExt2Stream;
}
