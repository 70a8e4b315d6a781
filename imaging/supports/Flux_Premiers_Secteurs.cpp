// Flux_Premiers_Secteurs.cpp -- the first-sectors stream.
// The body sits with the supports it reads; the class is declared below.
#include "imaging/supports/Flux_Premiers_Secteurs.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

// Bytes of sector 0 that belong to the disk rather than to its boot code:
// the disk signature and the four partition entries.
const size_t kSignatureStart = 440;
const size_t kSignatureEnd = 444;
const size_t kEntriesStart = 446;
const size_t kEntriesEnd = 510;

}  // namespace

Flux_Premiers_Secteurs::Flux_Premiers_Secteurs(Support_Bloc* support, int type, bool reading,
                                               bool sameDescription, uint64_t count,
                                               uint64_t savedCount)
    : Flux_Bloc(support, type, reading, sameDescription), count(count), savedCount(savedCount),
      skipped(0)
{
}

bool Flux_Premiers_Secteurs::isDiskArea() const
{
    return filesystemType == EnTete::kTypeMbr || filesystemType == EnTete::kTypeFirstSectors;
}

const char* Flux_Premiers_Secteurs::elementName() const
{
    switch (filesystemType) {
    case EnTete::kTypeMbr:
        return messageText(msgSavedMasterBootRecord);
    case EnTete::kTypeFirstSectors:
        return messageText(msgSavedFirstSectors);
    case EnTete::kTypeBootSector:
        return messageText(msgSavedBootSector);
    default:
        return messageText(msgSavedSuperBlock);
    }
}

char* Flux_Premiers_Secteurs::getDescription(int kind)
{
    switch (kind) {
    case 1: {
        char* supportName = support->getText(kTextShortName);
        if (supportName == nullptr)
            return duplicateString(elementName());
        char* size = sizeText(getSize(), true, false);
        char* row = formatAllocated(messageText(msgFluxSaveKindRow), supportName, elementName(),
                                    size);
        free(size);
        free(supportName);
        return row;
    }
    case 3: {
        char* row = Flux_Bloc::getDescription(kTextDestinationRow);
        if (isDiskArea()) {
            char* size = sizeText(sectorSizeBytes() * support->getSectorCount(), true, true);
            appendString(&row, size);
            free(size);
        }
        return row;
    }
    case 5: {
        char* description = support->getTextOrEmpty(6);
        char* text = formatAllocated("%s\n%s", description, elementName());
        free(description);
        return text;
    }
    case 13: {
        switch (filesystemType) {
        case EnTete::kTypeMbr:
            return duplicateString(messageText(msgFluxOptionsMbr));
        case EnTete::kTypeFirstSectors:
            return formatAllocated(messageText(msgFluxOptionsFirstSectors),
                                   (unsigned long long)getSectorCount());
        default:
            break;
        }
        char* comment = duplicateString(messageText(filesystemType == EnTete::kTypeBootSector
                                                        ? msgFluxOptionsBootSector
                                                        : msgFluxOptionsSuperBlock));
        char* label = support->getText(kTextVolumeLabel);
        if (label != nullptr) {
            char* named = formatAllocated(messageText(msgFluxSupportNamed), label);
            appendString(&comment, named);
            free(named);
            free(label);
        }
        return comment;
    }
    default:
        return Flux_Bloc::getDescription(kind);
    }
}

const char* Flux_Premiers_Secteurs::checkFileCreation(const char* path, int purpose)
{
    // The disk area lies outside every partition: files may go anywhere on
    // a disk that can be written.
    if (isDiskArea() && support->isWritable())
        return nullptr;
    return Flux_Bloc::checkFileCreation(path, purpose);
}

void Flux_Premiers_Secteurs::fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record)
{
    Flux_Bloc::fillHeader(header, record);
    // Only partitions leave their transfers to their disk.
    if (!support->retrySingleSectors())
        header->diskDescription.diskSectorCount = count;
    else
        header->partitionDescription.sectorCount = count;
}

uint64_t Flux_Premiers_Secteurs::write(const void* data, size_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t n = readBlockHeader(data, length);
    uint64_t sectorSize = sectorSizeBytes();
    if (sectorSize == 0)
        return n;
    uint64_t k = (length - n) / sectorSize;
    if (k > UINT32_MAX)
        k = UINT32_MAX;
    if (k == 0)
        return n;
    bytes += n;

    if (sectorMap != nullptr) {
        // Every sector of the data is mapped, those beyond count as well.
        sectorMap->addMapping(sectorsDone * sectorSize, sectorsDone, k);
        sectorsDone += k;
        return n + k * sectorSize;
    }

    // The disk area is written through a write window, since the disk
    // need not be open; the base write stops at count.
    uint64_t written;
    if (!isDiskArea()) {
        written = Flux_Bloc::write(bytes, (size_t)(k * sectorSize)) / sectorSize;
    } else if (sectorsDone == 0) {
        // The first sector takes the destination's signature and partition
        // entries. It is patched in a copy: the caller's data stays as given.
        unsigned char* current = static_cast<unsigned char*>(allocMemory((size_t)sectorSize));
        if (!support->readSectorsChecked(0, 1, current, nullptr)) {
            free(current);
            callFonctionErreurFatale(messageText(msgFluxParametersUnreadable), 0);
        }
        unsigned char* first = static_cast<unsigned char*>(allocMemory((size_t)sectorSize));
        memcpy(first, bytes, (size_t)sectorSize);
        if (sectorSize >= kEntriesEnd) {
            memcpy(first + kSignatureStart, current + kSignatureStart,
                   kSignatureEnd - kSignatureStart);
            memcpy(first + kEntriesStart, current + kEntriesStart, kEntriesEnd - kEntriesStart);
        }
        support->setWriteWindow(0, count);
        written = Flux_Bloc::write(first, (size_t)sectorSize) / sectorSize;
        written += Flux_Bloc::write(bytes + sectorSize, (size_t)((k - 1) * sectorSize)) /
                   sectorSize;
        support->setWriteWindow(0, 0);
        free(first);
        free(current);
    } else {
        support->setWriteWindow(0, count);
        written = Flux_Bloc::write(bytes, (size_t)(k * sectorSize)) / sectorSize;
        support->setWriteWindow(0, 0);
    }

    // Saved sectors beyond count are consumed without being written.
    if (written < k)
        skipped += k - written;
    return n + k * sectorSize;
}

// The disk's first sector keeps the destination's own partition table:
// zeroing it while the area is written would lose every partition of the
// disk to an interruption, so that area holds nothing back.
void Flux_Premiers_Secteurs::holdRecognitionSectors()
{
    if (!isDiskArea())
        Flux_Bloc::holdRecognitionSectors();
}

char* Flux_Premiers_Secteurs::endWrite()
{
    if (skipped + sectorsDone != savedCount)
        return duplicateString(messageText(msgFluxSectorsNotAsExpected));
    if (!sameDescription)
        sectorsDone = count;
    char* error = Flux_Bloc::endWrite();
    if (error != nullptr)
        return error;
    // A restored ext2 superblock no longer matches the rest of the volume
    // until a check has run: its driver marks it modified. Exploring a
    // backup (a sector map) writes nothing.
    if (filesystemType == EnTete::kTypeSuperBlock && sectorMap == nullptr &&
        FluxCreators::superBlockRestored != nullptr)
        FluxCreators::superBlockRestored(support);
    return nullptr;
}

uint64_t Flux_Premiers_Secteurs::getMemoryNeeded()
{
    uint64_t sectors = count > savedCount ? count : savedCount;
    uint64_t needed = sectors * sectorSizeBytes() + getBlockHeaderSize();
    uint64_t least = Flux::getMemoryNeeded();
    return needed > least ? needed : least;
}

Flux_Bloc* Flux_Premiers_Secteurs::clone()
{
    return new Flux_Premiers_Secteurs(*this);
}

uint64_t Flux_Premiers_Secteurs::getSectorCount()
{
    return count;
}

const StringArray& Flux_Premiers_Secteurs::getSupportNames()
{
    if (isDiskArea())
        return emptyNames();
    return Flux_Bloc::getSupportNames();
}

Flux_Bloc* createFluxPremiersSecteurs(Support_Bloc* support, int type, bool reading,
                                      bool sameDescription, uint64_t count, uint64_t savedCount)
{
    return new Flux_Premiers_Secteurs(support, type, reading, sameDescription, count, savedCount);
}

void registerFluxPremiersSecteurs()
{
    FluxCreators::firstSectors = createFluxPremiersSecteurs;
}
