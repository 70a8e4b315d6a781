// PartitionMBRSimulated.h -- an MBR partition simulated from a backup, on
// a simulated disk that reads nothing.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PARTITION_MBR_SIMULATED_H
#define TARVELKIT_IMAGING_SUPPORTS_PARTITION_MBR_SIMULATED_H

#include "imaging/supports/Partition_MBR.h"
#include "imaging/supports/SimulatedSupport.h"

// Number 0, the saved entry, no parent. The partition holds a use of its
// disk, which lives as long as it.
class PartitionMBRSimulated : public SimulatedSupport<Partition_MBR>
{
public:
    PartitionMBRSimulated(Simul::T_ElementSimule* element, Disque* disk,
                          const EnTete::T_Header& header);
};

#endif
