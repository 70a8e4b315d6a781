// Partition_MBR.h -- a partition of an MBR or of one of its extended
// chains; its type questions come from the entry's type byte.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PARTITION_MBR_H
#define TARVELKIT_IMAGING_SUPPORTS_PARTITION_MBR_H

#include "imaging/supports/Partition.h"

class Partition_MBR : public Partition
{
public:
    // The live partition of {disk, number} (with a use taken by the
    // lookup), else a new one (its registration use is the caller's).
    static Partition_MBR* findOrCreate(Disque* disk, uint32_t number,
                                       const T_PartitionEntry& entry, Partition* parent);

    Partition_MBR(Disque* disk, uint32_t number, const T_PartitionEntry& entry,
                  Partition* parent);
    ~Partition_MBR() override;

    bool isFat() override;
    bool isVisibleFat() override;
    bool isNtfs() override;
    bool isExt2() override;
    bool isExtended() const override;
    bool isDosExtended() const override;
    char* getTypeName() override;
    bool isCompatibleWith(const EnTete::T_Header* header) override;
};

#endif
