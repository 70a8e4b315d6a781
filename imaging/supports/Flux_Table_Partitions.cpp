// Flux_Table_Partitions.cpp -- the partition-table stream and the fix-ups
// that adapt a saved table to the disk it is restored onto.
// The body sits with the supports it reads; the class is declared below.
#include "imaging/supports/Flux_Table_Partitions.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/ChsRules.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

// Sector 0: what stays of the destination disk when an MBR table is
// restored (its boot code, and bytes 444-445), and the partition entries.
const size_t kBootCodeEnd = 440;
const size_t kMbrReservedStart = 444;
const size_t kMbrReservedEnd = 446;
const size_t kEntriesStart = 446;
const size_t kEntryBytes = 16;
const unsigned char kProtectiveType = 0xEE;

// Fields of a GPT header.
const size_t kGptHeaderSize = 12;
const size_t kGptHeaderCrc = 16;
const size_t kGptMyLba = 24;
const size_t kGptAlternateLba = 32;
const size_t kGptLastUsableLba = 48;
const size_t kGptEntriesLba = 72;
const uint32_t kGptSmallestHeader = 92;

const uint64_t kAllOnes = ~(uint64_t)0;

}  // namespace

Flux_Table_Partitions::Flux_Table_Partitions(Support_Bloc* support, bool gpt, bool reading,
                                             bool sameDescription,
                                             const FluxCreators::T_SectorList& sectors,
                                             uint64_t savedDiskSectorCount)
    : Flux_Bloc(support, gpt ? EnTete::kTypeGptTable : EnTete::kTypeMbrTable, reading,
                sameDescription),
      sizeDifference(0), savedDiskSectorCount(savedDiskSectorCount), oldLastUsable(kAllOnes),
      oldAlternate(kAllOnes), sectors(sectors), held(nullptr)
{
    if (this->support != nullptr)
        sizeDifference = this->support->getSectorCount() - savedDiskSectorCount;
}

Flux_Table_Partitions::Flux_Table_Partitions(const Flux_Table_Partitions& other)
    : Flux_Bloc(other), sizeDifference(other.sizeDifference),
      savedDiskSectorCount(other.savedDiskSectorCount), oldLastUsable(other.oldLastUsable),
      oldAlternate(other.oldAlternate), sectors(other.sectors), held(nullptr)
{
}

Flux_Table_Partitions::~Flux_Table_Partitions()
{
    free(held);
}

char* Flux_Table_Partitions::getDescription(int kind)
{
    const char* name = messageText(filesystemType == EnTete::kTypeGptTable ? msgSavedGptTable
                                                                            : msgSavedMbrTable);
    switch (kind) {
    case 1: {
        char* supportName = support->getTextOrEmpty(2);
        char* size = sizeText(getSize(), true, false);
        char* row = formatAllocated(messageText(msgFluxSaveKindRow), supportName, name, size);
        free(size);
        free(supportName);
        return row;
    }
    case 3: {
        char* row = Flux_Bloc::getDescription(kTextDestinationRow);
        char* size = sizeText(sectorSizeBytes() * support->getSectorCount(), true, true);
        appendString(&row, size);
        free(size);
        return row;
    }
    case 5: {
        char* description = support->getTextOrEmpty(6);
        char* text = formatAllocated("%s\n%s", description, name);
        free(description);
        return text;
    }
    case 13:
        return duplicateString(messageText(msgFluxOptionsPartitionTable));
    default:
        return Flux_Bloc::getDescription(kind);
    }
}

const char* Flux_Table_Partitions::checkFileCreation(const char* path, int purpose)
{
    if (support->isWritable())
        return nullptr;
    return Flux_Bloc::checkFileCreation(path, purpose);
}

void Flux_Table_Partitions::fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record)
{
    Flux_Bloc::fillHeader(header, record);
    header->partitionDescription.sectorCount = sectors.getSize();
}

uint64_t Flux_Table_Partitions::read(void* buffer, size_t capacity)
{
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    uint64_t n = writeBlockHeader(buffer, capacity);
    uint64_t sectorSize = sectorSizeBytes();
    if (sectorSize == 0)
        return n;
    uint64_t k = (capacity - n) / recordBytes();
    uint64_t left = getSectorCount() - sectorsDone;
    if (k > left)
        k = left;
    for (uint64_t i = 0; i < k; ++i) {
        uint64_t sector = sectors[(size_t)sectorsDone];
        writeLe64(bytes + n, sector);
        support->readSectorsChecked(sector, 1, bytes + n + kSectorNumberBytes, errorCallback);
        ++sectorsDone;
        n += recordBytes();
    }
    return n;
}

uint64_t Flux_Table_Partitions::write(const void* data, size_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t n = readBlockHeader(data, length);
    uint64_t sectorSize = sectorSizeBytes();
    if (sectorSize == 0)
        return n;
    uint64_t k = (length - n) / recordBytes();
    uint64_t left = getSectorCount() - sectorsDone;
    if (k > left)
        k = left;
    if (k == 0)
        return n;
    if (sectorMap != nullptr) {
        for (uint64_t i = 0; i < k; ++i) {
            uint64_t number = readLe64(bytes + n);
            sectorMap->addMapping(recordBytes() * sectorsDone + kSectorNumberBytes, number, 1);
            ++sectorsDone;
            n += recordBytes();
        }
        return n;
    }
    // Held in a copy: the caller's data stays as given. The whole table
    // was counted in getMemoryNeeded.
    if (held == nullptr)
        held = static_cast<unsigned char*>(allocMemory((size_t)(recordBytes() * getSectorCount())));
    memcpy(held + recordBytes() * sectorsDone, bytes + n, (size_t)(recordBytes() * k));
    sectorsDone += k;
    n += recordBytes() * k;
    if (sectorsDone == getSectorCount())
        writeHeldRecords();
    return n;
}

// The fix-ups run in list order, as fixUp requires, over all records
// before the first is written.
void Flux_Table_Partitions::writeHeldRecords()
{
    uint64_t count = getSectorCount();
    uint64_t destinationCount = support->getSectorCount();
    for (uint64_t i = 0; i < count; ++i) {
        unsigned char* record = held + recordBytes() * i;
        uint64_t number = readLe64(record);
        bool fits = number < savedDiskSectorCount;
        if (fits) {
            fixUp(&number, record + kSectorNumberBytes);
            fits = number < destinationCount;
        }
        if (!fits) {
            free(held);
            held = nullptr;
            callFonctionErreurFatale(messageText(msgFluxTableDoesNotFit), 0);
        }
        writeLe64(record, number);
    }
    for (uint64_t i = 0; i < count; ++i) {
        unsigned char* record = held + recordBytes() * i;
        support->writeSectorsAndNotify(readLe64(record), 1, record + kSectorNumberBytes,
                                       errorCallback);
    }
    free(held);
    held = nullptr;
}

// Records come in list order: sector 0, then the primary header, then the
// rest ascending. The primary header therefore sets the old last usable
// LBA before any sector of the backup table arrives; until then the
// all-ones value keeps every sector below it.
void Flux_Table_Partitions::fixUp(uint64_t* sector, unsigned char* data)
{
    size_t sectorSize = (size_t)sectorSizeBytes();
    if (filesystemType == EnTete::kTypeMbrTable) {
        if (*sector != 0 || sectorSize < kMbrReservedEnd)
            return;
        unsigned char* current = static_cast<unsigned char*>(allocMemory(sectorSize));
        if (!support->readSectorsChecked(0, 1, current, nullptr)) {
            free(current);
            callFonctionErreurFatale(messageText(msgFluxParametersUnreadable), 0);
        }
        // The disk keeps its boot code; signature, entries and the mark
        // come from the backup.
        memcpy(data, current, kBootCodeEnd);
        memcpy(data + kMbrReservedStart, current + kMbrReservedStart,
               kMbrReservedEnd - kMbrReservedStart);
        free(current);
        return;
    }

    if (sameDescription)
        return;
    uint64_t d = sizeDifference;
    if (*sector == 0) {
        if (sectorSize >= kEntriesStart + 4 * kEntryBytes)
            fixProtectiveMbr(data);
    } else if (*sector == 1) {
        oldLastUsable = readLe64(data + kGptLastUsableLba);
        oldAlternate = readLe64(data + kGptAlternateLba);
        if (!fixGptHeaderCrc(*sector, data)) {
            // A header that cannot be trusted is written as saved, and so
            // is the rest of the table: nothing moves.
            oldLastUsable = kAllOnes;
            oldAlternate = kAllOnes;
            return;
        }
    } else if (*sector > oldLastUsable) {
        if (*sector == oldAlternate)
            fixGptHeaderCrc(*sector, data);
        *sector += d;
    }
}

void Flux_Table_Partitions::fixProtectiveMbr(unsigned char* data)
{
    for (size_t i = 0; i < 4; ++i) {
        unsigned char* entry = data + kEntriesStart + kEntryBytes * i;
        if (entry[4] != kProtectiveType)
            continue;
        uint64_t last = support->getSectorCount() - 1;
        writeLe32(entry + 12, last > UINT32_MAX ? UINT32_MAX : (uint32_t)last);
        Support_Bloc::T_Chs chs = support->lbaToChs(last);
        if (chs.cylinder <= 1023 && support->chsToLba(chs) == last) {
            entry[5] = chs.head;
            writeLe16(entry + 6, packChsCylinderSector(chs.sector, chs.cylinder));
        } else {
            entry[5] = 0xFF;
            writeLe16(entry + 6, 0xFFFF);
        }
        return;
    }
    if (errorCallback != nullptr)
        errorCallback(messageText(msgFluxProtectiveMbrNotFound));
}

// The LBAs move by the size difference and the CRC is taken again over
// the header size that the sector itself gives. A size outside what a
// header and its sector can hold would take the CRC over bytes that are
// not there: such a header is left as saved and reported.
bool Flux_Table_Partitions::fixGptHeaderCrc(uint64_t sector, unsigned char* data)
{
    uint32_t headerSize = readLe32(data + kGptHeaderSize);
    if (headerSize < kGptSmallestHeader || headerSize > sectorSizeBytes()) {
        if (errorCallback != nullptr) {
            char* text = formatAllocated(messageText(msgFluxGptHeaderBadSize),
                                         (unsigned long long)sector, (unsigned)headerSize);
            errorCallback(text);
            free(text);
        }
        return false;
    }
    uint64_t d = sizeDifference;
    if (sector == 1) {
        writeLe64(data + kGptLastUsableLba, readLe64(data + kGptLastUsableLba) + d);
        writeLe64(data + kGptAlternateLba, readLe64(data + kGptAlternateLba) + d);
    } else {
        writeLe64(data + kGptMyLba, readLe64(data + kGptMyLba) + d);
        writeLe64(data + kGptLastUsableLba, readLe64(data + kGptLastUsableLba) + d);
        writeLe64(data + kGptEntriesLba, readLe64(data + kGptEntriesLba) + d);
    }
    writeLe32(data + kGptHeaderCrc, 0);
    writeLe32(data + kGptHeaderCrc, (uint32_t)crc32(0L, data, headerSize));
    return true;
}

uint64_t Flux_Table_Partitions::getMemoryNeeded()
{
    const uint64_t least = 131072;
    uint64_t needed = recordBytes() * sectors.getSize() + getBlockHeaderSize();
    return needed > least ? needed : least;
}

Flux_Bloc* Flux_Table_Partitions::clone()
{
    return new Flux_Table_Partitions(*this);
}

uint64_t Flux_Table_Partitions::getSectorCount()
{
    return sectors.getSize();
}

const StringArray& Flux_Table_Partitions::getSupportNames()
{
    return emptyNames();
}

Flux_Bloc* createFluxTablePartitions(Support_Bloc* support, bool gpt, bool reading,
                                     bool sameDescription,
                                     const FluxCreators::T_SectorList& sectors,
                                     uint64_t savedDiskSectorCount)
{
    return new Flux_Table_Partitions(support, gpt, reading, sameDescription, sectors,
                                     savedDiskSectorCount);
}

void registerFluxTablePartitions()
{
    FluxCreators::partitionTable = createFluxTablePartitions;
}
