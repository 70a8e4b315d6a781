// FatStreamRegistration.cpp -- the FAT stream creators.
#include "filesystems/fat/FatStreamRegistration.h"

#include "filesystems/fat/Flux_FAT12.h"
#include "filesystems/fat/Flux_FAT16.h"
#include "filesystems/fat/Flux_FAT32.h"
#include "imaging/streams/FluxCreators.h"

namespace {

// A restore stream opens its driver once the system area is written, not
// on the old content of the destination.
Flux_Bloc* finishCreation(Flux_FAT* stream, bool reading)
{
    // Only reading streams open their driver now. The others are returned as built.
    if (!reading)
        return stream;
    // On failure the stream is destroyed here, so the creator answers null and the caller is left
    // owning nothing.
    if (!stream->openAtCreation()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

}  // namespace

Flux_Bloc* createFat12Stream(Support_Bloc* support, bool reading, bool sameDescription,
                             uint64_t minimumSize, uint64_t maximumSize)
{
    // The stream is always built first; finishCreation then decides whether it survives.
    return finishCreation(new Flux_FAT12(support, reading, sameDescription, minimumSize, maximumSize),
                          reading);
}

Flux_Bloc* createFat16Stream(Support_Bloc* support, bool reading, bool sameDescription,
                             uint64_t minimumSize, uint64_t maximumSize)
{
    return finishCreation(new Flux_FAT16(support, reading, sameDescription, minimumSize, maximumSize),
                          reading);
}

Flux_Bloc* createFat32Stream(Support_Bloc* support, bool reading, bool sameDescription,
                             uint64_t minimumSize, uint64_t maximumSize)
{
    return finishCreation(new Flux_FAT32(support, reading, sameDescription, minimumSize, maximumSize),
                          reading);
}

void registerFat12Stream()
{
    // Registering only stores the creator in FluxCreators, so a second call for the same width
    // replaces the first.
    FluxCreators::fat12 = createFat12Stream;
}

void registerFat16Stream()
{
    FluxCreators::fat16 = createFat16Stream;
}

void registerFat32Stream()
{
    FluxCreators::fat32 = createFat32Stream;
}
