// FAT_RepertoireBloc.h -- a FAT directory on a cluster chain: every
// directory but the FAT12/16 root, the FAT32 root included.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_REPERTOIRE_BLOC_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_REPERTOIRE_BLOC_H

#include "filesystems/fat/FAT_Repertoire.h"

class BlockList;

// The chain grows in zeroed clusters as entries are added, up to 2 MiB;
// pendingWrite then says that its FAT links and its entry in the parent
// (or the FAT32 root cluster) must be written at flush.
class FAT_RepertoireBloc : public FAT_Repertoire
{
public:
    // Takes chain over (deleted on failure too). Reads and parses the
    // clusters; *failed on a read error, a hole or an uninitialised run.
    FAT_RepertoireBloc(FAT_Driver* driver, uint64_t identifier, BlockList* chain, bool* failed);
    ~FAT_RepertoireBloc() override;

    // Writes a grown chain.
    bool writeBack() override;
    bool allocateEntrySlots(uint32_t last, bool* grown) override;
    bool locateEntrySlots(uint32_t slot, uint64_t* sector, uint32_t* offset) override;

    BlockList* chain;   // owned; null after a failed reading

protected:
    uint32_t capacitySlots() override;

private:
    // The physical cluster of a logical one, or 0 with the error set.
    uint64_t clusterAt(uint64_t logical);
    bool zeroClusters(uint64_t firstLogical, uint64_t count);
};

#endif
