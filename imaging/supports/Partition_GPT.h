// Partition_GPT.h -- a partition of a GUID partition table; its type
// questions come from its type GUID and, where the GUID only says basic
// data, from the filesystem found on it.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PARTITION_GPT_H
#define TARVELKIT_IMAGING_SUPPORTS_PARTITION_GPT_H

#include <cstdint>

#include "imaging/supports/Partition.h"

class Partition_GPT : public Partition
{
public:
    // The live partition of {disk, number} (with a use taken by the
    // lookup), else a new one (its registration use is the caller's).
    // The GUIDs are 16 bytes in on-disk order.
    static Partition_GPT* findOrCreate(Disque* disk, uint32_t number,
                                       const T_PartitionEntry& entry, uint64_t attributes,
                                       const uint8_t typeGuid[16], const uint8_t uniqueGuid[16]);

    Partition_GPT(Disque* disk, uint32_t number, const T_PartitionEntry& entry,
                  uint64_t attributes, const uint8_t typeGuid[16], const uint8_t uniqueGuid[16]);
    ~Partition_GPT() override;

    int fillHeaderDescription(EnTete::T_Header* header) override;
    char* complete() override;

    bool isFat() override;
    bool isVisibleFat() override;
    bool isNtfs() override;
    bool isExt2() override;
    bool isExtended() const override;
    bool isDosExtended() const override;
    char* getTypeName() override;
    bool isCompatibleWith(const EnTete::T_Header* header) override;

    // Looks for the filesystem once until complete: through the driver
    // that already mounts the partition, else through the driver manager.
    // While a stream writes the partition nothing is looked up, and the
    // next call tries again.
    void detectFilesystem();

    uint64_t getAttributes() const { return attributes; }
    const uint8_t* getTypeGuid() const { return typeGuid; }
    const uint8_t* getUniqueGuid() const { return uniqueGuid; }

private:
    // The detected driver kind (0 none, 1-3 FAT, 4 NTFS, 5 ext2), after
    // the detection.
    int detectedKindNow();

    uint64_t attributes;
    uint8_t typeGuid[16];
    uint8_t uniqueGuid[16];
    int detectedKind;
    bool detected;
};

#endif
