// FluxCreators.cpp -- the eight creator slots and the requests through them.
#include "imaging/streams/FluxCreators.h"

#include "imaging/backup/EnTete.h"

// Every slot starts null, so a request made before its module registers answers null and does not
// call through an empty pointer; a register function such as registerFluxBlocComplet fills its
// slot by plain assignment.
FluxCreators::T_WholeSupport FluxCreators::wholeSupport = nullptr;
FluxCreators::T_PartitionTable FluxCreators::partitionTable = nullptr;
FluxCreators::T_FirstSectors FluxCreators::firstSectors = nullptr;
FluxCreators::T_Filesystem FluxCreators::fat12 = nullptr;
FluxCreators::T_Filesystem FluxCreators::fat16 = nullptr;
FluxCreators::T_Filesystem FluxCreators::fat32 = nullptr;
FluxCreators::T_Filesystem FluxCreators::ext2 = nullptr;
FluxCreators::T_Ntfs FluxCreators::ntfs = nullptr;
// No request in this file goes through this slot, so whoever calls it must test it for null first.
FluxCreators::T_SuperBlockRestored FluxCreators::superBlockRestored = nullptr;

Flux_Bloc* newFluxBlocComplet(Support_Bloc* support, bool reading, bool sameDescription,
                              uint64_t savedSectorCount)
{
    // The same guard opens every request: an empty slot gives null, which the caller must treat
    // like a creator that declined.
    if (FluxCreators::wholeSupport == nullptr)
        return nullptr;
    return FluxCreators::wholeSupport(support, reading, sameDescription, savedSectorCount);
}

Flux_Bloc* newFluxTablePartitions(Support_Bloc* support, bool gpt, bool reading,
                                  bool sameDescription, const FluxCreators::T_SectorList& sectors,
                                  uint64_t savedDiskSectorCount)
{
    if (FluxCreators::partitionTable == nullptr)
        return nullptr;
    return FluxCreators::partitionTable(support, gpt, reading, sameDescription, sectors,
                                        savedDiskSectorCount);
}

Flux_Bloc* newFluxPremiersSecteurs(Support_Bloc* support, int type, bool reading,
                                   bool sameDescription, uint64_t count, uint64_t savedCount)
{
    if (FluxCreators::firstSectors == nullptr)
        return nullptr;
    return FluxCreators::firstSectors(support, type, reading, sameDescription, count, savedCount);
}

// FAT12, FAT16, FAT32 and ext2 share one creator signature, so their four requests share this
// guard; NTFS has its own signature and its own guard.
static Flux_Bloc* callFilesystem(FluxCreators::T_Filesystem creator, Support_Bloc* support,
                                 bool reading, bool sameDescription, uint64_t minimumSize,
                                 uint64_t maximumSize)
{
    if (creator == nullptr)
        return nullptr;
    return creator(support, reading, sameDescription, minimumSize, maximumSize);
}

Flux_Bloc* newFluxFat12(Support_Bloc* support, bool reading, bool sameDescription,
                        uint64_t minimumSize, uint64_t maximumSize)
{
    return callFilesystem(FluxCreators::fat12, support, reading, sameDescription, minimumSize,
                          maximumSize);
}

Flux_Bloc* newFluxFat16(Support_Bloc* support, bool reading, bool sameDescription,
                        uint64_t minimumSize, uint64_t maximumSize)
{
    return callFilesystem(FluxCreators::fat16, support, reading, sameDescription, minimumSize,
                          maximumSize);
}

Flux_Bloc* newFluxFat32(Support_Bloc* support, bool reading, bool sameDescription,
                        uint64_t minimumSize, uint64_t maximumSize)
{
    return callFilesystem(FluxCreators::fat32, support, reading, sameDescription, minimumSize,
                          maximumSize);
}

Flux_Bloc* newFluxExt2(Support_Bloc* support, bool reading, bool sameDescription,
                       uint64_t minimumSize, uint64_t maximumSize)
{
    return callFilesystem(FluxCreators::ext2, support, reading, sameDescription, minimumSize,
                          maximumSize);
}

Flux_Bloc* newFluxNtfs(Support_Bloc* support, bool reading, bool sameDescription,
                       uint64_t maximumSize)
{
    if (FluxCreators::ntfs == nullptr)
        return nullptr;
    return FluxCreators::ntfs(support, reading, sameDescription, maximumSize);
}

// Picks the slot from the header type, e.g. EnTete::kTypeFat32 goes to newFluxFat32, then
// callFilesystem with the fat32 slot, and the answer comes back unchanged.
Flux_Bloc* newFilesystemStream(int type, Support_Bloc* support, bool reading,
                               bool sameDescription, uint64_t minimumSize, uint64_t maximumSize)
{
    switch (type) {
    case EnTete::kTypeFat12:
        return newFluxFat12(support, reading, sameDescription, minimumSize, maximumSize);
    case EnTete::kTypeFat16:
        return newFluxFat16(support, reading, sameDescription, minimumSize, maximumSize);
    case EnTete::kTypeFat32:
        return newFluxFat32(support, reading, sameDescription, minimumSize, maximumSize);
    case EnTete::kTypeExt2:
        return newFluxExt2(support, reading, sameDescription, minimumSize, maximumSize);
    case EnTete::kTypeNtfs:
        // The NTFS creator takes no minimum, so minimumSize is dropped here.
        return newFluxNtfs(support, reading, sameDescription, maximumSize);
    default:
        // Types with their own request, such as the whole support or the first sectors, also land
        // here and get null.
        return nullptr;
    }
}
