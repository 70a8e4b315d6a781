// FluxCreators.h -- the registry of sector-stream creators: supports ask it
// for a stream of a kind and never name the stream classes.
#ifndef TARVELKIT_IMAGING_STREAMS_FLUX_CREATORS_H
#define TARVELKIT_IMAGING_STREAMS_FLUX_CREATORS_H

#include <cstdint>

#include "foundation/BasicArray.h"

class Flux_Bloc;
class Support_Bloc;

// One slot per stream kind, each null until its module registers at
// start-up; a registration replaces the earlier one. Every creator returns
// a new stream owned by the caller, or null.
//
// reading is true for a save stream; sameDescription tells that the
// support is the very element the backup describes (always true on save).
class FluxCreators
{
public:
    // Partition-table sector numbers, in the order they are saved.
    typedef BasicArray<uint64_t, uint64_t const> T_SectorList;

    typedef Flux_Bloc* (*T_WholeSupport)(Support_Bloc* support, bool reading,
                                         bool sameDescription, uint64_t savedSectorCount);
    typedef Flux_Bloc* (*T_PartitionTable)(Support_Bloc* support, bool gpt, bool reading,
                                           bool sameDescription, const T_SectorList& sectors,
                                           uint64_t savedDiskSectorCount);
    // type is the header filesystem type: 6, 7, 9 or 10.
    typedef Flux_Bloc* (*T_FirstSectors)(Support_Bloc* support, int type, bool reading,
                                         bool sameDescription, uint64_t count,
                                         uint64_t savedCount);
    // FAT12, FAT16, FAT32 and ext2. A save creator answers null when the
    // support does not hold its filesystem; a restore creator never does.
    typedef Flux_Bloc* (*T_Filesystem)(Support_Bloc* support, bool reading,
                                       bool sameDescription, uint64_t minimumSize,
                                       uint64_t maximumSize);
    typedef Flux_Bloc* (*T_Ntfs)(Support_Bloc* support, bool reading, bool sameDescription,
                                 uint64_t maximumSize);

    // After a restore of the ext2 superblock area (type 10): marks the
    // restored volume as modified through its filesystem driver, which
    // this layer cannot name. Null until the ext2 driver registers.
    typedef void (*T_SuperBlockRestored)(Support_Bloc* support);

    FluxCreators() = delete;

    static T_WholeSupport wholeSupport;
    static T_PartitionTable partitionTable;
    static T_FirstSectors firstSectors;
    static T_Filesystem fat12;
    static T_Filesystem fat16;
    static T_Filesystem fat32;
    static T_Filesystem ext2;
    static T_Ntfs ntfs;
    static T_SuperBlockRestored superBlockRestored;
};

// The requests: null when the kind's slot is empty, else what its creator
// answers.
Flux_Bloc* newFluxBlocComplet(Support_Bloc* support, bool reading, bool sameDescription,
                              uint64_t savedSectorCount);
Flux_Bloc* newFluxTablePartitions(Support_Bloc* support, bool gpt, bool reading,
                                  bool sameDescription, const FluxCreators::T_SectorList& sectors,
                                  uint64_t savedDiskSectorCount);
Flux_Bloc* newFluxPremiersSecteurs(Support_Bloc* support, int type, bool reading,
                                   bool sameDescription, uint64_t count, uint64_t savedCount);
Flux_Bloc* newFluxFat12(Support_Bloc* support, bool reading, bool sameDescription,
                        uint64_t minimumSize, uint64_t maximumSize);
Flux_Bloc* newFluxFat16(Support_Bloc* support, bool reading, bool sameDescription,
                        uint64_t minimumSize, uint64_t maximumSize);
Flux_Bloc* newFluxFat32(Support_Bloc* support, bool reading, bool sameDescription,
                        uint64_t minimumSize, uint64_t maximumSize);
Flux_Bloc* newFluxExt2(Support_Bloc* support, bool reading, bool sameDescription,
                       uint64_t minimumSize, uint64_t maximumSize);
Flux_Bloc* newFluxNtfs(Support_Bloc* support, bool reading, bool sameDescription,
                       uint64_t maximumSize);

// The filesystem stream of a header filesystem type 1-5 (NTFS gets the
// maximum only); null for any other type or an empty slot.
Flux_Bloc* newFilesystemStream(int type, Support_Bloc* support, bool reading,
                               bool sameDescription, uint64_t minimumSize, uint64_t maximumSize);

// The registrations of the three sector streams declared here.
void registerFluxBlocComplet();
void registerFluxTablePartitions();
void registerFluxPremiersSecteurs();

#endif
