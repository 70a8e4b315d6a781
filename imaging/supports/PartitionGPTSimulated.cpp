// PartitionGPTSimulated.cpp -- a GPT partition simulated from a backup.
#include "imaging/supports/PartitionGPTSimulated.h"

#include "imaging/supports/Disque.h"

namespace {
const uint8_t kZeroGuid[16] = {};
}  // namespace

Partition::T_PartitionEntry PartitionGPTSimulated::savedEntry(const Disque* disk,
                                                             const EnTete::T_Header& header)
{
    T_PartitionEntry entry = header.partitionDescription;
    entry.mainNumber = 1;
    entry.extendedNumber = 0;
    Support_Bloc::T_Chs start = disk->lbaToChs(entry.firstSector);
    // The end address is that of the last sector: a partition starting at 2048 with 4096 sectors
    // ends at sector 6143.
    Support_Bloc::T_Chs end = disk->lbaToChs(entry.firstSector + entry.sectorCount - 1);
    entry.startSector = start.sector;
    entry.startCylinder = start.cylinder;
    entry.startHead = start.head;
    entry.endSector = end.sector;
    entry.endCylinder = end.cylinder;
    entry.endHead = end.head;
    // The entry starts from the saved description, is renumbered as the first primary entry, and
    // gets both CHS addresses recomputed on this disk's geometry, so the saved disk's CHS values
    // are not kept.
    return entry;
}

PartitionGPTSimulated::T_Guid PartitionGPTSimulated::savedTypeGuid(const EnTete::T_Header& header)
{
    T_Guid guid;
    // The struct wraps the bytes so that a temporary can carry them into the base constructor's
    // initializer, and Partition_GPT copies them before that temporary ends.
    headerPartitionTypeGuid(header, guid.bytes);
    return guid;
}

PartitionGPTSimulated::PartitionGPTSimulated(Simul::T_ElementSimule* element, Disque* disk,
                                             const EnTete::T_Header& header)
    : SimulatedSupport<Partition_GPT>(element, disk, (uint32_t)0, savedEntry(disk, header),
                                      (uint64_t)0, savedTypeGuid(header).bytes, kZeroGuid)
{
}
