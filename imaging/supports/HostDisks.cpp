// HostDisks.cpp -- the support kind that lists the disks of the machine
// (their opening by number is in the platform layer).
#include "imaging/supports/HostDisks.h"

#include "host/DiskLists.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportKinds.h"

void enumerateDisks(Support_Bloc::T_SupportList& result, bool* selectedByOptions)
{
    // With options asked for, only the disk the options number is tried; when none is numbered
    // nothing is added and *selectedByOptions stays as the caller set it.
    if (selectedByOptions != nullptr) {
        OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
        uint8_t n = 0;
        if (options != nullptr && options->getDisk(&n)) {
            *selectedByOptions = true;
            Disque* disk = openDiskByIndex(n);
            if (disk != nullptr)
                result.add(disk);
        }
        return;
    }
    // Host numbers run from 0 to count-1, and a uint8_t count of at most 255 keeps n from
    // wrapping; numbers that do not open are skipped.
    uint8_t count = diskCount();
    for (uint8_t n = 0; n < count; ++n) {
        Disque* disk = openDiskByIndex(n);
        if (disk != nullptr)
            result.add(disk);
    }
}

// Disks take whole disks and, through their partitions, partitions and
// drive raw files.
static bool servesSupportType(int type)
{
    return type == EnTete::kSupportMbrPartition || type == EnTete::kSupportDisk ||
           type == EnTete::kSupportGptPartition || type == EnTete::kSupportDiskRawFile ||
           type == EnTete::kSupportDriveRawFile;
}

// Appends each stream of more to result, keeping their order.
static void appendStreams(Support_Bloc::T_FluxList& result, const Support_Bloc::T_FluxList& more)
{
    for (size_t i = 0; i < more.getSize(); ++i)
        result.add(more[i]);
}

void findDisksForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                         const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                         bool* stop)
{
    bool served = servesSupportType(header->supportType);
    if (selectedByOptions != nullptr) {
        OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
        uint8_t n = 0;
        if (options == nullptr || !options->getDisk(&n))
            return;
        *selectedByOptions = true;
        *stop = true;
        // *stop is already set, so a disk named in the options ends the search even when disks do
        // not take this header's type.
        if (!served)
            return;
        Disque* disk = openDiskByIndex(n);
        if (disk != nullptr) {
            // The disk's streams are copied into result before its use is given back with
            // release(0).
            appendStreams(result,
                          disk->buildRestoreStreams(header, limits, selectedByOptions, nullptr));
            disk->release(0);
        }
        return;
    }
    if (!served)
        return;
    uint8_t count = diskCount();
    for (uint8_t n = 0; n < count; ++n) {
        Disque* disk = openDiskByIndex(n);
        if (disk == nullptr)
            continue;
        // Each disk that opens is asked in turn with no options pointer, and its streams are
        // gathered in disk order.
        appendStreams(result, disk->buildRestoreStreams(header, limits, nullptr, nullptr));
        disk->release(0);
    }
}

// Ties kind 1's identity to its enumerate and restore functions in the support-kind registry.
void registerDiskKind()
{
    SupportKind entry = { enumerateDisks, findDisksForRestore };
    registerSupportKind(Support_Bloc::kIdentityDisk, entry);
}
