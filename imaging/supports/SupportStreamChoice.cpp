// SupportStreamChoice.cpp -- which sector streams can save an element, and
// which one restores a saved element onto a support (or why none can).
#include "imaging/supports/Support_Bloc.h"

#include <cstddef>

#include "foundation/Options.h"
#include "imaging/io/DriverManager.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/streams/OptionsFluxBloc.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// Short aliases for the header filesystem type numbers. They are used by the partition-type table,
// the try order and driverKindOf below.
const int kFat12 = EnTete::kTypeFat12;
const int kFat16 = EnTete::kTypeFat16;
const int kFat32 = EnTete::kTypeFat32;
const int kExt2 = EnTete::kTypeExt2;
const int kNtfs = EnTete::kTypeNtfs;

// The order in which filesystems are tried when nothing points to one, and
// after the partition's own type with -force.
const int kTryOrder[5] = { kFat32, kNtfs, kExt2, kFat16, kFat12 };

// The filesystem an MBR partition type announces: a header filesystem
// type, 0 for an extended partition, -1 for a type that announces none.
int announcedFilesystem(uint8_t partitionType)
{
    // The caller treats the two special results differently. A result of 0 stops the search even
    // with -force, while -1 lets -force try every filesystem in kTryOrder.
    switch (partitionType) {
    case 0x01: case 0x11: case 0xC1:
        return kFat12;
    case 0x04: case 0x06: case 0x0E: case 0x14: case 0x16: case 0x1E: case 0xC4: case 0xC6:
        return kFat16;
    case 0x07: case 0x17: case 0x27:
        return kNtfs;
    case 0x0B: case 0x0C: case 0x1B: case 0x1C:
        return kFat32;
    case 0x83:
        return kExt2;
    case 0x05: case 0x0F: case 0x85:
        return 0;
    default:
        return -1;
    }
}

// Fills candidates with the header filesystem types to try, in order;
// returns how many.
size_t candidateFilesystems(uint8_t partitionType, bool force, int candidates[5])
{
    // Worked example: partition type 0x07 with -force announces NTFS. The candidates become NTFS,
    // FAT32, ext2, FAT16, FAT12. The announced type is skipped in the second pass, so there are at
    // most five entries, which fits the array.
    size_t n = 0;
    int announced = announcedFilesystem(partitionType);
    if (announced == 0)
        return 0;   // extended partitions hold no filesystem, even with -force
    // Type 0 is not in the table, so announcedFilesystem gives -1. Here it still tries the whole
    // order whether or not -force is set.
    if (partitionType == 0 || (announced < 0 && force)) {
        for (int type : kTryOrder)
            candidates[n++] = type;
        return n;
    }
    // Without -force, a partition type the table does not know yields no candidate, so detection
    // finds nothing.
    if (announced < 0)
        return 0;
    candidates[n++] = announced;
    if (force)
        for (int type : kTryOrder)
            if (type != announced)
                candidates[n++] = type;
    return n;
}

// The driver kind of a header filesystem type 1-5: the two numberings
// differ for ext2 and NTFS.
int driverKindOf(int filesystemType)
{
    // Other types keep their number, because the two numberings agree on them.
    switch (filesystemType) {
    case kExt2:
        return 5;
    case kNtfs:
        return 4;
    default:
        return filesystemType;
    }
}

}  // namespace

Flux_Bloc* Support_Bloc::detectFilesystemStream(bool* selectedByOptions, uint8_t partitionType,
                                                uint64_t bootSectorCount)
{
    // The force flag and any filesystem chosen in the options are read before ensureOpen. Every
    // return below goes through releaseOrClose, which gives back the lock use that ensureOpen
    // took.
    bool force = forceOption();
    int chosen = 0;
    OptionsFluxBloc* options = optionsAs<OptionsFluxBloc>();
    bool optionsChose = options != nullptr && options->getFilesystem(&chosen);
    ensureOpen();

    Flux_Bloc* stream = nullptr;
    // With a null selectedByOptions, as from buildBootSectorStream, an options choice is ignored.
    // Only the candidate loop runs, which never calls buildBootSectorStream, so the two methods
    // cannot recurse into each other.
    if (selectedByOptions != nullptr) {
        *selectedByOptions = false;
        if (optionsChose) {
            *selectedByOptions = true;
            // If the chosen type cannot be used, the method returns null with *selectedByOptions
            // true. It does not fall back to detection.
            if (canUseStream(chosen, true)) {
                if (chosen == EnTete::kTypeWhole)
                    stream = newFluxBlocComplet(this, true, true, 0);
                else if (chosen == EnTete::kTypeBootSector || chosen == EnTete::kTypeSuperBlock)
                    stream = buildBootSectorStream(chosen, bootSectorCount, true, true);
                else
                    stream = newFilesystemStream(chosen, this, true, true, 0, 0);
            }
            releaseOrClose();
            return stream;
        }
    }

    int candidates[5];
    size_t n = candidateFilesystems(partitionType, force, candidates);
    // The first candidate that canUseStream allows and that yields a stream wins. Later candidates
    // are not tried.
    for (size_t i = 0; i < n && stream == nullptr; ++i)
        if (canUseStream(candidates[i], true))
            stream = newFilesystemStream(candidates[i], this, true, true, 0, 0);
    releaseOrClose();
    return stream;
}

Flux_Bloc* Support_Bloc::buildBootSectorStream(int filesystemType, uint64_t bootSectorCount,
                                               bool reading, bool strict)
{
    ensureOpen();
    Flux_Bloc* stream = nullptr;
    int type = filesystemType;
    uint64_t count = bootSectorCount;
    bool refused = false;

    // Type 0 makes detection try every filesystem in kTryOrder. The found filesystem decides the
    // boot-area kind: ext2 keeps a superblock, every other one a boot sector.
    Flux_Bloc* detected = detectFilesystemStream(nullptr, 0, 0);
    if (detected != nullptr) {
        int found = detected->getFilesystemType();
        int bootType = found == kExt2 ? EnTete::kTypeSuperBlock : EnTete::kTypeBootSector;
        // Example: a superblock is asked for but FAT32 is found. Strict refuses it. Non-strict
        // switches to a boot sector and takes the driver's detection sector count in place of
        // bootSectorCount.
        if (bootType != type && strict) {
            refused = true;
        } else {
            type = bootType;
            int sectors = DriverManager::getDetectionSectorCount(driverKindOf(found), sectorSize);
            // A non-positive count from the driver manager becomes 0, which blocks the stream
            // built below.
            count = sectors > 0 ? (uint64_t)sectors : 0;
        }
        // The detected stream only served to identify the filesystem.
        delete detected;
    }

    // When nothing was detected, the requested type and bootSectorCount are used as given.
    if (!refused && (type == EnTete::kTypeBootSector || type == EnTete::kTypeSuperBlock) &&
        count != 0 && canUseStream(type, reading))
        stream = newFluxPremiersSecteurs(this, type, reading, true, count, count);
    releaseOrClose();
    return stream;
}

Flux_Bloc* Support_Bloc::buildRestoreStream(const EnTete::T_Header& header, bool sameDescription,
                                            const EnTete::T_RestoreLimits* limits,
                                            uint64_t bootSectorCount, const char** error)
{
    const char* reason = nullptr;
    Flux_Bloc* stream = nullptr;
    bool force = forceOption();
    uint64_t size = sectorCount;
    int type = header.filesystemType;

    // An open failure ends the search only for a type that needs an opened support to write.
    // First-sector types go on without it.
    const char* openFailure = ensureOpen();
    if (openFailure != nullptr && !canUseStream(type, false)) {
        reason = openFailure;
    } else if (type == EnTete::kTypeWhole) {
        uint64_t saved = header.partitionDescription.sectorCount;
        // Example: saved 800 sectors, support 1000, other description. With -force the restore is
        // taken; without it, it is refused as other geometry. A support of 600 is always refused
        // as too small unless the descriptions match.
        if (!sameDescription && (!force || size < saved))
            reason = messageText(size < saved ? msgSupportTooSmall : msgSupportOtherGeometry);
        else
            stream = newFluxBlocComplet(this, false, sameDescription, saved);
    } else if (type == EnTete::kTypeBootSector || type == EnTete::kTypeSuperBlock) {
        // A partition keeps its boot-area count where other supports keep
        // their size, and the other way round.
        bool partition = header.supportType == EnTete::kSupportMbrPartition ||
                         header.supportType == EnTete::kSupportGptPartition;
        uint64_t savedBoot = partition ? header.diskDescription.diskSectorCount
                                       : header.partitionDescription.sectorCount;
        uint64_t saved = partition ? header.partitionDescription.sectorCount
                                   : header.diskDescription.diskSectorCount;
        if (!sameDescription && (!force || size < saved)) {
            reason = messageText(size < saved ? msgSupportTooSmall : msgSupportOtherGeometry);
        } else {
            stream = buildBootSectorStream(type, bootSectorCount, false, true);
            // The restored boot area must be exactly as long as the saved one, or the stream is
            // dropped.
            if (stream != nullptr && stream->getSectorCount() != savedBoot) {
                delete stream;
                stream = nullptr;
                reason = messageText(msgSupportOtherBootArea);
            }
        }
    } else if (type >= EnTete::kTypeFat12 && type <= EnTete::kTypeNtfs && limits != nullptr) {
        // Example: minimum 100 and maximum 200. A support of 250 with -force is accepted, a
        // support of 50 with -force is refused as too small, and a support of 150 is always
        // accepted.
        uint64_t minimum = limits->minimumSize;
        uint64_t maximum = limits->maximumSize;
        // With -force a support above the maximum is taken, one below the
        // minimum never.
        if ((size < minimum || size > maximum) && !sameDescription &&
            (!force || size < maximum))
            reason = messageText(size < minimum ? msgSupportTooSmall : msgSupportTooBig);
        else
            stream = newFilesystemStream(type, this, false, sameDescription, minimum, maximum);
    } else {
        reason = messageText(msgSupportBackupNotManaged);
    }

    releaseOrClose();
    // Paths that end without a stream or a reason, such as a null from buildBootSectorStream, get
    // the generic message.
    if (stream == nullptr && reason == nullptr)
        reason = messageText(msgSupportBackupNotManaged);
    // On success the caller's error is set to null, not left as it was.
    if (error != nullptr)
        *error = stream == nullptr ? reason : nullptr;
    return stream;
}
