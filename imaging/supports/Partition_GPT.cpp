// Partition_GPT.cpp -- GPT partitions: type from the GUID or the detected
// filesystem, compatibility with a saved element, header description.
#include "imaging/supports/Partition_GPT.h"

#include <cstring>

#include "foundation/Allocation.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Disque.h"
#include "imaging/supports/GptTypeNames.h"
#include "imaging/supports/PartitionTypes.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// Attribute bits 62 (hidden) and 63 (no drive letter).
const uint64_t kHiddenAttributes = (uint64_t)3 << 62;

bool isFatKind(int kind)
{
    // It is true for the three FAT driver kinds, and the GPT type questions apply it to the kind
    // that detection found.
    return kind == kDriverFat12 || kind == kDriverFat16 || kind == kDriverFat32;
}

bool sameGuid(const uint8_t* a, const uint8_t* b)
{
    return memcmp(a, b, 16) == 0;
}

}  // namespace

Partition_GPT* Partition_GPT::findOrCreate(Disque* disk, uint32_t number,
                                           const T_PartitionEntry& entry, uint64_t attributes,
                                           const uint8_t typeGuid[16],
                                           const uint8_t uniqueGuid[16])
{
    // The key of the opened support looked for is made of the GPT partition kind, the disk's
    // identity and the number.
    T_Identity wanted = T_Identity::ofDisk(kIdentityGptPartition, &disk->getIdentity(), number);
    Support_Bloc* live = SupportBlocManager::getOpened(wanted);
    if (live != nullptr) {
        Partition_GPT* partition = dynamic_cast<Partition_GPT*>(live);
        if (partition != nullptr)
            return partition;
        // The support of that identity is not a GPT partition, so the use the lookup took on it is
        // given back before a new partition is made.
        live->release(0);
    }
    return new Partition_GPT(disk, number, entry, attributes, typeGuid, uniqueGuid);
}

Partition_GPT::Partition_GPT(Disque* disk, uint32_t number, const T_PartitionEntry& entry,
                             uint64_t attributes, const uint8_t typeGuid[16],
                             const uint8_t uniqueGuid[16])
    : Partition(disk, kIdentityGptPartition, number, entry, nullptr),
      attributes(attributes), detectedKind(0), detected(false)
{
    memcpy(this->typeGuid, typeGuid, 16);
    memcpy(this->uniqueGuid, uniqueGuid, 16);
}

Partition_GPT::~Partition_GPT()
{
    releaseOrClose();
}

int Partition_GPT::fillHeaderDescription(EnTete::T_Header* header)
{
    // The base fills the shared description, then the type GUID is added to the header, and the
    // base's result is returned.
    int type = Partition::fillHeaderDescription(header);
    setHeaderPartitionTypeGuid(header, typeGuid);
    return type;
}

char* Partition_GPT::complete()
{
    // The filesystem may have changed with the operation.
    detectedKind = 0;
    // Clearing detected makes the next type question run the lookup again.
    detected = false;
    return Partition::complete();
}

void Partition_GPT::detectFilesystem()
{
    if (detected)
        return;
    // Read-only for the time of the lookup, so that a driver made here
    // never opens the partition for writing.
    bool wasWritable = writable;
    writable = false;
    IO_Driver* driver = nullptr;
    // A driver that already mounts the partition answers first, even while the partition is in
    // use.
    if (IO_Wrapper::isSupportMountedElsewhere(this, &driver)) {
        // that driver, with a use taken for us
    } else if (IO_Wrapper::isSupportInUse(this, true)) {
        // While the partition is in use, detected stays false, so the kind stays 0 and every type
        // question answers false meanwhile.
        driver = nullptr;
    } else {
        driver = DriverManager::findDriverForSupport(this, false, nullptr);
        // This is set even when no driver is found, so a partition with no known filesystem is not
        // probed again until complete.
        detected = true;
    }
    if (driver != nullptr) {
        detected = true;
        detectedKind = driver->kind;
        driver->release();
    }
    writable = wasWritable;
}

int Partition_GPT::detectedKindNow()
{
    detectFilesystem();
    return detectedKind;
}

bool Partition_GPT::isFat() { return isFatKind(detectedKindNow()); }

bool Partition_GPT::isVisibleFat()
{
    // Attributes with bit 62 or 63 set make a FAT partition count as hidden: 1 << 62 alone gives
    // false.
    return isFatKind(detectedKindNow()) && (attributes & kHiddenAttributes) == 0;
}

bool Partition_GPT::isNtfs() { return detectedKindNow() == kDriverNtfs; }
bool Partition_GPT::isExt2() { return detectedKindNow() == kDriverExt2; }
bool Partition_GPT::isExtended() const { return false; }
bool Partition_GPT::isDosExtended() const { return false; }

char* Partition_GPT::getTypeName()
{
    // An empty name means gptTypeName does not know the type GUID; it is freed, and the detected
    // filesystem names the type instead.
    char* name = gptTypeName(typeGuid);
    if (name[0] != '\0')
        return name;
    free(name);
    switch (detectedKindNow()) {
    case kDriverFat12:
        return duplicateString("DOS FAT-12");
    case kDriverFat16:
        return duplicateString("Win95 VFAT-16");
    case kDriverFat32:
        return duplicateString("Win95 FAT-32");
    case kDriverNtfs:
        return duplicateString("NTFS");
    case kDriverExt2:
        return duplicateString("Linux ext2fs");
    default:
        // When no filesystem was found or the lookup was deferred, the translated generic data
        // name is used. Every path returns an owned copy that the caller frees.
        return duplicateString(messageText(msgPartitionData));
    }
}

bool Partition_GPT::isCompatibleWith(const EnTete::T_Header* header)
{
    switch (header->supportType) {
    case EnTete::kSupportMbrPartition:
    case EnTete::kSupportDriveRawFile: {
        uint8_t saved = header->partitionDescription.partitionType;
        // A basic-data partition takes a FAT, NTFS or ext2 element only
        // while one of these filesystems is found on it.
        if (sameGuid(typeGuid, kGptBasicDataGuid))
            return (isFatPartitionType(saved) || isNtfsPartitionType(saved) ||
                    isExt2PartitionType(saved)) &&
                   (isFat() || isNtfs() || isExt2());
        // The other known GUIDs each match one MBR byte: swap 0x82, LVM 0x8E and raid 0xFD; any
        // other GUID takes no MBR element.
        if (sameGuid(typeGuid, kGptLinuxSwapGuid))
            return saved == 0x82;
        if (sameGuid(typeGuid, kGptLinuxLvmGuid))
            return saved == 0x8E;
        if (sameGuid(typeGuid, kGptLinuxRaidGuid))
            return saved == 0xFD;
        return false;
    }
    case EnTete::kSupportGptPartition: {
        uint8_t saved[16];
        // Between two GPT partitions the type GUIDs must be equal byte for byte.
        headerPartitionTypeGuid(*header, saved);
        return sameGuid(saved, typeGuid);
    }
    default:
        return false;
    }
}
