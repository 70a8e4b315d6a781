// PartitionMBRSimulated.cpp -- an MBR partition simulated from a backup.
#include "imaging/supports/PartitionMBRSimulated.h"

PartitionMBRSimulated::PartitionMBRSimulated(Simul::T_ElementSimule* element, Disque* disk,
                                             const EnTete::T_Header& header)
    : SimulatedSupport<Partition_MBR>(element, disk, (uint32_t)0, header.partitionDescription,
                                      (Partition*)nullptr)
{
}
