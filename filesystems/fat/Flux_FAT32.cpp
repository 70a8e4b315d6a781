// Flux_FAT32.cpp -- the FAT32 save stream.
#include "filesystems/fat/Flux_FAT32.h"

#include <cstring>

#include "filesystems/fat/FAT_Driver.h"
#include "filesystems/fat/FatStreamMessages.h"
#include "imaging/backup/EnTete.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// The information sector's signatures and fields.
const uint32_t kInfoLeadSignature = 0x41615252;
const uint32_t kInfoStructSignature = 0x61417272;
const uint32_t kInfoTrailSignature = 0xAA550000;
const size_t kInfoStructOffset = 484;
const size_t kInfoFreeCount = 488;
const size_t kInfoNextFree = 492;
const size_t kInfoTrailOffset = 508;
const uint32_t kInfoUnknown = 0xFFFFFFFF;

}  // namespace

Flux_FAT32::Flux_FAT32(Support_Bloc* support, bool reading, bool sameDescription,
                       uint64_t minimumSize, uint64_t maximumSize)
    : Flux_FAT(support, EnTete::kTypeFat32, reading, sameDescription, kFat32, minimumSize,
               maximumSize)
{
}

Flux_Bloc* Flux_FAT32::clone()
{
    return new Flux_FAT32(*this);
}

bool Flux_FAT32::openFatDriver(char** error)
{
    IO_Driver* driver = DriverManager::getDriver(kDriverFat32, support, true, error, nullptr);
    fatDriver = static_cast<FAT_Driver*>(driver);
    return fatDriver != nullptr;
}

bool Flux_FAT32::checkInfoSector(const unsigned char* info, bool copy)
{
    if (readLe32(info) == kInfoLeadSignature &&
        readLe32(info + kInfoStructOffset) == kInfoStructSignature &&
        readLe32(info + kInfoTrailOffset) == kInfoTrailSignature)
        return true;
    if (errorCallback != nullptr)
        errorCallback(messageText(copy ? msgFatStreamInfoCopyInvalid
                                       : msgFatStreamInfoSectorInvalid));
    return false;
}

void Flux_FAT32::forgetFreeCounts(unsigned char* info, bool copy)
{
    // The counts describe the saved size; the volume recounts them.
    if (checkInfoSector(info, copy)) {
        writeLe32(info + kInfoFreeCount, kInfoUnknown);
        writeLe32(info + kInfoNextFree, kInfoUnknown);
    }
}

void Flux_FAT32::reportSavedReservedSectors(const unsigned char* sectors, uint64_t count)
{
    uint64_t backup = readLe16(bootSector + kFat32BackupBootSector);
    uint64_t info = readLe16(bootSector + kFat32InfoSector);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t sector = sectorsDone + i;
        const unsigned char* bytes = sectors + i * sectorSizeBytes();
        if (sector == info)
            checkInfoSector(bytes, false);
        else if (backup != 0 && sector == info + backup)
            checkInfoSector(bytes, true);
    }
}

void Flux_FAT32::adaptToDestinationSize(unsigned char* sectors, uint64_t count)
{
    uint64_t bps = sectorSizeBytes();
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t sector = sectorsDone + i;
        unsigned char* bytes = sectors + i * bps;
        if (sector == 0) {
            adaptBootSector(bytes, true);
            continue;
        }
        uint64_t backup = readLe16(bootSector + kFat32BackupBootSector);
        uint64_t info = readLe16(bootSector + kFat32InfoSector);
        if (backup != 0 && sector == backup)
            memcpy(bytes, bootSector, sizeof(bootSector));
        else if (sector == info)
            forgetFreeCounts(bytes, false);
        else if (backup != 0 && sector == info + backup)
            forgetFreeCounts(bytes, true);
    }
}

void Flux_FAT32::listMirrorSectors(uint64_t sector, T_SectorList& copies)
{
    uint64_t backup = readLe16(bootSector + kFat32BackupBootSector);
    uint64_t info = readLe16(bootSector + kFat32InfoSector);
    if (backup != 0) {
        if (sector == 0 || sector == info) {
            copies.add((uint32_t)(sector + backup));
            return;
        }
        if (sector == backup || sector == info + backup) {
            copies.add((uint32_t)(sector - backup));
            return;
        }
    }
    Flux_FAT::listMirrorSectors(sector, copies);
}
