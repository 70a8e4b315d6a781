// DiskStreams.cpp -- the sector streams that save a whole disk or parts of
// it, and the checks and streams that restore a saved disk onto it.
#include "imaging/supports/Disque.h"

#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/streams/OptionsFluxBloc.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// The header filesystem type of a driver kind: the numberings of ext2 and
// NTFS differ.
int filesystemTypeOfDriver(int kind)
{
    // A driver kind not listed gives 0, and buildSaveStreams reads 0 as no filesystem on the bare
    // disk.
    switch (kind) {
    case kDriverFat12:
        return EnTete::kTypeFat12;
    case kDriverFat16:
        return EnTete::kTypeFat16;
    case kDriverFat32:
        return EnTete::kTypeFat32;
    case kDriverNtfs:
        return EnTete::kTypeNtfs;
    case kDriverExt2:
        return EnTete::kTypeExt2;
    default:
        return 0;
    }
}

bool namesAPartition(OptionsSupportBloc* options)
{
    // Only whether the options give a main partition number matters here; the number itself is
    // thrown away.
    uint32_t mainNumber = 0;
    return options != nullptr && options->getMainPart(&mainNumber);
}

void addStream(Support_Bloc::T_FluxList& streams, Flux_Bloc* stream)
{
    // A factory may return null, for example when it cannot build the stream; nulls are skipped so
    // that the lists never hold one.
    if (stream != nullptr)
        streams.add(stream);
}

void appendStreams(Support_Bloc::T_FluxList& result, const Support_Bloc::T_FluxList& more)
{
    // The pointers are added as they are, so the streams built by a partition end up in the disk's
    // list.
    for (size_t i = 0; i < more.getSize(); ++i)
        result.add(more[i]);
}

}  // namespace

uint64_t Disque::firstPartitionSector(bool validMbr, bool validTable, bool isGpt,
                                      const T_PartitionList& partitions)
{
    // Gives 0 unless there is a valid MBR with a valid non-GPT table and at least one partition;
    // otherwise it gives the start of the first listed partition. For a first partition at 2048,
    // the first-sectors stream covers sectors 0 to 2047.
    if (!validMbr || !validTable || isGpt || partitions.getSize() == 0)
        return 0;
    return partitions[0]->getFirstSector();
}

Support_Bloc::T_FluxList Disque::buildSaveStreams(bool* selectedByOptions)
{
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    // The disk is opened for reading the table, and every return below goes through
    // releaseOrClose.
    ensureOpen();
    bool validMbr = false;
    bool validTable = false;
    bool isGpt = false;
    T_SectorList tableSectors;
    T_PartitionList partitions =
        readPartitionTable(&validMbr, &validTable, &isGpt, &tableSectors, false);
    uint64_t first = firstPartitionSector(validMbr, validTable, isGpt, partitions);
    bool noPartition = partitions.getSize() == 0;
    // The partitions are released at once: only their count and the first sector outlive them.
    releasePartitions(&partitions);
    bool hasTable = validTable && tableSectors.getSize() > 0;

    T_FluxList streams;
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    OptionsFluxBloc* fluxOptions = optionsAs<OptionsFluxBloc>();
    int type = 0;
    // The options path runs only when the caller asks whether options chose a stream, both option
    // blocks exist and a filesystem type is named. It yields at most one stream and returns
    // without offering the others.
    if (selectedByOptions != nullptr && options != nullptr && fluxOptions != nullptr &&
        fluxOptions->getFilesystem(&type)) {
        // Exactly the stream that "filesystem=" names, when it fits.
        if (canUseStream(type, true)) {
            Flux_Bloc* chosen = nullptr;
            bool namesPartition = namesAPartition(options);
            // The whole disk is chosen only when no partition key is given; with a key, the choice
            // belongs to that partition.
            if (type == EnTete::kTypeWhole && !namesPartition)
                chosen = newFluxBlocComplet(this, true, true, 0);
            else if (type == EnTete::kTypeMbr && validMbr)
                chosen = newFluxPremiersSecteurs(this, EnTete::kTypeMbr, true, true, 1, 0);
            else if (type == EnTete::kTypeFirstSectors && first >= 2)
                chosen = newFluxPremiersSecteurs(this, EnTete::kTypeFirstSectors, true, true,
                                                 first, 0);
            else if ((type == EnTete::kTypeMbrTable || type == EnTete::kTypeGptTable) && hasTable)
                chosen = newFluxTablePartitions(this, isGpt, true, true, tableSectors,
                                                sectorCount);
            // Disk-only types are those that no partition can offer.
            bool diskOnly = type == EnTete::kTypeMbr || type == EnTete::kTypeFirstSectors ||
                            type == EnTete::kTypeMbrTable || type == EnTete::kTypeGptTable;
            // A disk-only stream named with no partition key is this disk's
            // or none: no partition offers it, so none is listed in its place.
            if (chosen != nullptr || (diskOnly && !namesPartition)) {
                *selectedByOptions = true;
            } else if (noPartition && !isGpt && !namesPartition &&
                       ((type >= EnTete::kTypeFat12 && type <= EnTete::kTypeNtfs) ||
                        type == EnTete::kTypeBootSector || type == EnTete::kTypeSuperBlock)) {
                // Only a disk with no partitions and no GPT may carry a filesystem directly, so
                // only then is a named filesystem type looked for on the disk itself;
                // detectFilesystemStream is handed selectedByOptions to set.
                chosen = detectFilesystemStream(selectedByOptions, 0, 1);
            }
            addStream(streams, chosen);
        }
        // The early return must also release or close what ensureOpen took.
        releaseOrClose();
        return streams;
    }

    // A disk without partition table may hold a filesystem directly; it
    // then shows itself like a partition.
    int filesystemType = 0;
    int driverKind = 0;
    // A driver is searched for only on a disk with no partitions and no GPT, since a partitioned
    // disk carries its filesystems in its partitions.
    if (noPartition && !isGpt) {
        IO_Driver* driver = DriverManager::findDriverForSupport(this, true, nullptr);
        if (driver != nullptr) {
            driverKind = driver->kind;
            filesystemType = filesystemTypeOfDriver(driverKind);
            // Clearing showAsDisk makes getText present the disk like a partition: no disk kind or
            // heading, and a volume label.
            if (filesystemType != 0)
                showAsDisk = false;
            // Only the driver's kind is kept, so the driver is released right away.
            driver->release();
        }
    }
    // The whole-disk stream is offered in both cases whenever it can be used for saving.
    if (canUseStream(EnTete::kTypeWhole, true))
        addStream(streams, newFluxBlocComplet(this, true, true, 0));
    // With no filesystem on the bare disk, the disk streams are offered: the MBR, the sectors
    // before the first partition (first > 1 is the same test as first >= 2 above) and the table.
    if (filesystemType == 0) {
        if (validMbr && canUseStream(EnTete::kTypeMbr, true))
            addStream(streams, newFluxPremiersSecteurs(this, EnTete::kTypeMbr, true, true, 1, 0));
        if (first > 1 && canUseStream(EnTete::kTypeFirstSectors, true))
            addStream(streams, newFluxPremiersSecteurs(this, EnTete::kTypeFirstSectors, true, true,
                                                       first, 0));
        if (hasTable && canUseStream(EnTete::kTypeMbrTable, true))
            addStream(streams,
                      newFluxTablePartitions(this, isGpt, true, true, tableSectors, sectorCount));
    } else {
        // With a filesystem on the bare disk, a stream for it is offered, plus its leading
        // sectors: a superblock stream for ext2 and a boot-sector stream for the others.
        addStream(streams, newFilesystemStream(filesystemType, this, true, true, 0, 0));
        int bootType = filesystemType == EnTete::kTypeExt2 ? EnTete::kTypeSuperBlock
                                                            : EnTete::kTypeBootSector;
        int count = DriverManager::getDetectionSectorCount(driverKind, sectorSize);
        // A detection count of 0 or less becomes a count of 0.
        uint64_t bootCount = count > 0 ? (uint64_t)count : 0;
        addStream(streams,
                  newFluxPremiersSecteurs(this, bootType, true, true, bootCount, bootCount));
    }
    releaseOrClose();
    return streams;
}

Support_Bloc::T_FluxList Disque::buildRestoreStreams(const EnTete::T_Header* header,
                                                     const EnTete::T_RestoreLimits* limits,
                                                     bool* selectedByOptions, const char** error)
{
    T_FluxList streams;
    if (error != nullptr)
        *error = nullptr;
    // A backup with another sector size is refused before the disk is opened or the table is read.
    if (header->diskDescription.bytesPerSector != sectorSize) {
        if (error != nullptr)
            *error = messageText(msgRestoreSectorSize);
        return streams;
    }
    bool validMbr = false;
    bool validTable = false;
    bool isGpt = false;
    T_PartitionList partitions = readPartitionTable(&validMbr, &validTable, &isGpt, nullptr, false);
    uint64_t first = firstPartitionSector(validMbr, validTable, isGpt, partitions);
    // The count is taken before busy partitions are dropped, so the filesystem cases below still
    // see a partitioned disk even when every partition is busy.
    size_t partitionsRead = partitions.getSize();
    dropBusyPartitions(&partitions);
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    int savedSupport = header->supportType;

    // A saved partition, floppy or device goes to the partitions.
    if (savedSupport != EnTete::kSupportDisk && savedSupport != EnTete::kSupportDiskRawFile) {
        if (error != nullptr) {
            *error = messageText(msgSupportNotSameType);
        } else if (selectedByOptions != nullptr && namesAPartition(options)) {
            uint32_t mainNumber = 0;
            uint8_t extendedNumber = 0;
            options->getMainPart(&mainNumber);
            options->getExtPart(&extendedNumber);
            Partition* chosen = findPartition(mainNumber, extendedNumber, &partitions);
            if (chosen != nullptr)
                appendStreams(streams, chosen->buildRestoreStreams(header, limits,
                                                                   selectedByOptions, nullptr));
        } else {
            // The flag starts false here; each partition's own build may set it.
            if (selectedByOptions != nullptr)
                *selectedByOptions = false;
            for (size_t i = 0; i < partitions.getSize(); ++i)
                appendStreams(streams, partitions[i]->buildRestoreStreams(
                                           header, limits, selectedByOptions, nullptr));
        }
        releasePartitions(&partitions);
        return streams;
    }

    const T_Geometry& saved = header->diskDescription;
    uint64_t savedCount = saved.diskSectorCount;
    // Sectors saved by a first-sectors or table backup (bytes 94-101).
    uint64_t savedSectors = header->partitionDescription.sectorCount;
    int savedType = header->filesystemType;
    // same needs the accepted description and an equal sector count; the stream constructors get
    // it, and it is not a condition for restoring.
    bool same = isSameDescription(saved);
    bool force = forceOption();
    const char* refusal = nullptr;
    const char* openError = ensureOpen();
    // A failure to open becomes the refusal only when canUseStream rejects the saved type for
    // restoring; otherwise the switch still runs.
    if (openError != nullptr && !canUseStream(savedType, false)) {
        refusal = openError;
    } else {
        switch (savedType) {
        case EnTete::kTypeWhole:
        case EnTete::kTypeMbrTable:
        case EnTete::kTypeGptTable: {
            // These types need the same last head, sectors per track, sector size and access kind
            // on a disk that is at least as large. Force, and any GPT table, accept a different
            // geometry but never a smaller disk. A 1000-sector backup onto 900 sectors gets the
            // too-small message; onto 1200 sectors with other heads it gets the other-geometry
            // message unless forced.
            bool larger = sectorCount >= savedCount;
            bool accepted = acceptsDescription(saved) || (force && larger) ||
                            (savedType == EnTete::kTypeGptTable && larger);
            if (!accepted) {
                refusal = messageText(larger ? msgSupportOtherGeometry : msgSupportTooSmall);
            } else if (savedType == EnTete::kTypeWhole) {
                // The stream gets the saved sector count, so at most that many sectors are
                // written.
                addStream(streams, newFluxBlocComplet(this, false, same, savedCount));
            } else if (savedSectors > sectorCount) {
                // Only the number of saved sectors counts, not their values.
                // A header that claims more sectors than the disk has cannot
                // be restored here, and would make a list of its own size.
            } else if (savedSectors > savedCount) {
                // Distinct sectors of the saved disk cannot outnumber it:
                // the header is damaged, the table would land elsewhere.
                refusal = messageText(msgSupportTableLargerThanDisk);
            } else {
                // A list of savedSectors zero entries; the checks above bound it by both the disk
                // and the saved disk.
                T_SectorList sectors;
                sectors.fill(0, (size_t)savedSectors, 0);
                addStream(streams, newFluxTablePartitions(this, savedType == EnTete::kTypeGptTable,
                                                          false, same, sectors, savedCount));
            }
            break;
        }
        case EnTete::kTypeMbr:
            // The MBR stream is one saved sector written to one sector.
            addStream(streams, newFluxPremiersSecteurs(this, EnTete::kTypeMbr, false, same, 1, 1));
            break;
        case EnTete::kTypeFirstSectors: {
            // The first-sectors restore covers the sectors before this disk's first partition.
            // When that is 0 it covers 1 sector, except on a raw image with a valid empty table,
            // which takes all savedSectors if the disk holds them. same also needs equal counts,
            // so 2048 saved sectors with a first partition at 63 are never the same.
            uint64_t n = first;
            if (first == 0) {
                n = 1;
                if (validTable && partitionsRead == 0 && identity.kind == kIdentityDiskRawFile &&
                    savedSectors <= sectorCount)
                    n = savedSectors;
            }
            addStream(streams, newFluxPremiersSecteurs(this, EnTete::kTypeFirstSectors, false,
                                                       same && savedSectors == n, n,
                                                       savedSectors));
            break;
        }
        case EnTete::kTypeFat12:
        case EnTete::kTypeFat16:
        case EnTete::kTypeFat32:
        case EnTete::kTypeExt2:
        case EnTete::kTypeNtfs:
        case EnTete::kTypeBootSector:
        case EnTete::kTypeSuperBlock:
            // A filesystem backup goes only onto a disk with no partitions read and no GPT;
            // otherwise no stream is made, and the not-managed message follows below.
            if (partitionsRead != 0 || isGpt)
                break;
            // When the options name a partition while the filesystem would land on the bare disk,
            // the choice is refused, but it is still marked as made by the options.
            if (selectedByOptions != nullptr && namesAPartition(options)) {
                *selectedByOptions = true;
                refusal = messageText(msgRestoreOptionsChoice);
                break;
            } else {
                // A backup made from a raw disk file is never passed as the same description.
                Flux_Bloc* stream =
                    buildRestoreStream(*header, same && savedSupport != EnTete::kSupportDiskRawFile,
                                       limits, 1, &refusal);
                if (stream != nullptr) {
                    // As when saving, a disk that takes a filesystem directly is then shown like a
                    // partition.
                    showAsDisk = false;
                    streams.add(stream);
                }
            }
            break;
        default:
            break;
        }
    }
    releaseOrClose();
    // An empty result with no reason gets the generic not-managed message.
    if (streams.getSize() == 0 && refusal == nullptr)
        refusal = messageText(msgSupportBackupNotManaged);
    // The refusal reaches the caller only through error; with no error pointer, only the empty
    // list tells it.
    if (error != nullptr)
        *error = refusal;
    releasePartitions(&partitions);
    return streams;
}
