// Partition_MBR.cpp -- MBR partitions: type families of the type byte and
// the compatibility of a saved element's type with this one.
#include "imaging/supports/Partition_MBR.h"

#include <cstring>

#include "imaging/supports/Disque.h"
#include "imaging/supports/GptTypeNames.h"
#include "imaging/supports/PartitionTypes.h"
#include "imaging/supports/SupportBlocManager.h"

namespace {

// Type bytes that hold the same filesystem in the same way: a backup of
// one may go onto any other of its family.
const uint8_t kFat12Family[] = { 0x01, 0x11, 0xC1 };
// A backup of type 0x04 may go onto 0x16 or 0xC4, but not onto 0x0E, which has its own LBA family.
const uint8_t kFat16Family[] = { 0x04, 0x06, 0x14, 0x16, 0xC4, 0xC6 };
const uint8_t kFat16LbaFamily[] = { 0x0E, 0x1E };
const uint8_t kFat32Family[] = { 0x0B, 0x0C, 0x1B, 0x1C };
const uint8_t kNtfsFamily[] = { 0x07, 0x17, 0x27 };

// A family holds its bytes and their count, which equals the byte size of the array because each
// type is one byte.
struct T_Family
{
    const uint8_t* types;
    size_t count;
};

const T_Family kFamilies[] = {
    { kFat12Family, sizeof(kFat12Family) },
    { kFat16Family, sizeof(kFat16Family) },
    { kFat16LbaFamily, sizeof(kFat16LbaFamily) },
    { kFat32Family, sizeof(kFat32Family) },
    { kNtfsFamily, sizeof(kNtfsFamily) },
};

bool inFamily(const T_Family& family, uint8_t type)
{
    return memchr(family.types, type, family.count) != nullptr;
}

bool sameFamily(uint8_t a, uint8_t b)
{
    // Equal bytes are always compatible, whatever their family: 0x83 onto 0x83 returns here.
    if (a == b)
        return true;
    // Otherwise both bytes must sit in one family: 0x0B and 0x1C share the FAT32 family, while
    // 0x06 and 0x0B share none and give false.
    for (const T_Family& family : kFamilies)
        if (inFamily(family, a) && inFamily(family, b))
            return true;
    return false;
}

}  // namespace

Partition_MBR* Partition_MBR::findOrCreate(Disque* disk, uint32_t number,
                                           const T_PartitionEntry& entry, Partition* parent)
{
    // The lookup uses the MBR partition kind, the disk's identity and the number; parent is not
    // part of the key, and a found partition keeps its own.
    T_Identity wanted = T_Identity::ofDisk(kIdentityMbrPartition, &disk->getIdentity(), number);
    Support_Bloc* live = SupportBlocManager::getOpened(wanted);
    if (live != nullptr) {
        Partition_MBR* partition = dynamic_cast<Partition_MBR*>(live);
        if (partition != nullptr)
            return partition;
        // The opened support is of another class, so the lookup's use is given back and a new
        // partition is built.
        live->release(0);
    }
    return new Partition_MBR(disk, number, entry, parent);
}

Partition_MBR::Partition_MBR(Disque* disk, uint32_t number, const T_PartitionEntry& entry,
                             Partition* parent)
    : Partition(disk, kIdentityMbrPartition, number, entry, parent)
{
}

Partition_MBR::~Partition_MBR()
{
    releaseOrClose();
}

// The type questions read only the entry's type byte, never the filesystem on the sectors.
bool Partition_MBR::isFat() { return isFatPartitionType(entry.partitionType); }
bool Partition_MBR::isVisibleFat() { return isVisibleFatPartitionType(entry.partitionType); }
bool Partition_MBR::isNtfs() { return isNtfsPartitionType(entry.partitionType); }
bool Partition_MBR::isExt2() { return isExt2PartitionType(entry.partitionType); }
bool Partition_MBR::isExtended() const { return isExtendedPartitionType(entry.partitionType); }

bool Partition_MBR::isDosExtended() const
{
    return isDosExtendedPartitionType(entry.partitionType);
}

char* Partition_MBR::getTypeName()
{
    return partitionTypeName(entry.partitionType);
}

bool Partition_MBR::isCompatibleWith(const EnTete::T_Header* header)
{
    uint8_t own = entry.partitionType;
    switch (header->supportType) {
    case EnTete::kSupportMbrPartition:
    case EnTete::kSupportDriveRawFile:
        // From an MBR partition or a drive raw file, the saved type byte is compared by family.
        return sameFamily(header->partitionDescription.partitionType, own);
    case EnTete::kSupportGptPartition: {
        uint8_t saved[16];
        headerPartitionTypeGuid(*header, saved);
        // A saved basic-data GPT partition needs this partition's type byte to be FAT, NTFS or
        // ext2; unlike the GPT side, the filesystem on it is not looked at.
        if (memcmp(saved, kGptBasicDataGuid, 16) == 0)
            return isFat() || isNtfs() || isExt2();
        if (memcmp(saved, kGptLinuxSwapGuid, 16) == 0)
            return own == 0x82;
        if (memcmp(saved, kGptLinuxLvmGuid, 16) == 0)
            return own == 0x8E;
        if (memcmp(saved, kGptLinuxRaidGuid, 16) == 0)
            return own == 0xFD;
        return false;
    }
    default:
        return false;
    }
}
