// PartitionGPTSimulated.h -- a GPT partition simulated from a backup, on a
// simulated disk that reads nothing.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PARTITION_GPT_SIMULATED_H
#define TARVELKIT_IMAGING_SUPPORTS_PARTITION_GPT_SIMULATED_H

#include "imaging/supports/Partition_GPT.h"
#include "imaging/supports/SimulatedSupport.h"

// Number 0, the type GUID the header keeps, no attributes and a zero
// unique GUID. The partition holds a use of its disk, which lives as long
// as it.
class PartitionGPTSimulated : public SimulatedSupport<Partition_GPT>
{
public:
    PartitionGPTSimulated(Simul::T_ElementSimule* element, Disque* disk,
                          const EnTete::T_Header& header);

    // The entry of the saved partition as number 1 of the table, with its
    // CHS addresses on the disk's geometry.
    static T_PartitionEntry savedEntry(const Disque* disk, const EnTete::T_Header& header);
    struct T_Guid
    {
        uint8_t bytes[16];
    };
    // The type GUID gathered from the header.
    static T_Guid savedTypeGuid(const EnTete::T_Header& header);
};

#endif
