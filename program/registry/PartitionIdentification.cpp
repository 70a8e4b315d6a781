// PartitionIdentification.cpp -- a partition's identification as Windows
// records it.
#include "program/registry/PartitionIdentification.h"

#include <cstring>

#include "foundation/RunStops.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Disque.h"
#include "imaging/supports/Partition_GPT.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/ElementChoice.h"

const char kGptValuePrefix[] = "DMIO:ID:";

namespace {

// MBR and GPT partitions.
const int kPartitionKinds = 0x11;

}  // namespace

// The layout written by identifyPartition for MBR: the style byte at 0, the disk signature at 1 to
// 4, the byte offset at 5 to 12.
uint32_t PartitionIdentification::diskSignature() const
{
    return readLe32(bytes + 1);
}

uint64_t PartitionIdentification::byteOffset() const
{
    return readLe64(bytes + 5);
}

const char* identifyPartition(Support_Bloc* support, PartitionIdentification* id)
{
    // Zeroed first, so an element of another kind returns an error with the zero identification.
    memset(id->bytes, 0, sizeof id->bytes);
    uint32_t kind = support->getIdentity().kind;
    if (kind != Support_Bloc::kIdentityMbrPartition && kind != Support_Bloc::kIdentityGptPartition)
        return messageText(msgChoiceCannotTreat);
    Partition* partition = static_cast<Partition*>(support);
    Disque* disk = partition->getDisk();
    // The disk's own sectors are read, so it is opened for the time of it.
    const char* refusal = disk->ensureOpen();
    const char* error = nullptr;
    if (kind == Support_Bloc::kIdentityGptPartition) {
        id->bytes[0] = PartitionIdentification::kStyleGpt;
        // GPT layout: the style byte at 0, the 8-byte prefix at 1, the partition's unique GUID at
        // 9, the disk GUID at 25.
        memcpy(id->bytes + 1, kGptValuePrefix, kGptValuePrefixLength);
        memcpy(id->bytes + 9, static_cast<Partition_GPT*>(partition)->getUniqueGuid(), 16);
        if (refusal != nullptr || !disk->readGptDiskGuid(id->bytes + 25))
            error = messageText(msgRegistryNoGptDiskGuid);
    } else {
        id->bytes[0] = PartitionIdentification::kStyleMbr;
        uint32_t signature = 0;
        if (refusal != nullptr || !disk->readMbrSignature(&signature))
            error = messageText(msgRegistryNoMbrSignature);
        // Written even when the read failed, in which case the signature stays 0.
        writeLe32(id->bytes + 1, signature);
        // The start of the partition in bytes: first sector 2048 with 512-byte sectors gives
        // 1048576.
        writeLe64(id->bytes + 5, partition->getFirstSector() * partition->getSectorSize());
    }
    if (refusal == nullptr)
        disk->releaseOrClose();
    return error;
}

void readPartitionIdentification(PartitionIdentification* id, const char* title,
                                 const char* help, bool* byOptions)
{
    const char* reason = nullptr;
    bool cancelled = false;
    Support_Bloc* support =
        chooseElement(nullptr, kPartitionKinds, title, &cancelled, byOptions, help, &reason, -1);
    // A cancelled choice stops with status 2; any other failure stops with the chooser's reason,
    // or a general message when it gives none.
    if (support == nullptr && cancelled)
        stopWithStatus(2);
    if (support == nullptr)
        stopWithMessage(reason != nullptr ? reason : messageText(msgChoiceCannotTreat), 0);
    const char* error = identifyPartition(support, id);
    // The element is released before the error check, so it is not held when the run stops.
    support->release(0);
    if (error != nullptr)
        stopWithMessage(error, 0);
}
