// Flux_Bloc_Complet.cpp -- the whole-support stream.
// The body sits with the supports it reads; the class is declared below.
#include "imaging/supports/Flux_Bloc_Complet.h"

#include <cstdlib>

#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/Support_Bloc.h"

Flux_Bloc_Complet::Flux_Bloc_Complet(Support_Bloc* support, bool reading, bool sameDescription,
                                     uint64_t savedSectorCount)
    : Flux_Bloc(support, EnTete::kTypeWhole, reading, sameDescription),
      savedSectorCount(savedSectorCount)
{
}

char* Flux_Bloc_Complet::getDescription(int kind)
{
    if (kind == 1) {
        char* name = support->getText(kTextShortName);
        if (name != nullptr) {
            char* size = sizeText(getSize(), true, false);
            char* row = formatAllocated(messageText(msgFluxSaveKindRow), name,
                                        messageText(msgFluxAllSectors), size);
            free(size);
            free(name);
            return row;
        }
    }
    return Flux_Bloc::getDescription(kind);
}

void Flux_Bloc_Complet::startWrite()
{
    Flux_Bloc::startWrite();
    if (sectorMap != nullptr)
        sectorMap->setBitmapLayout(support->getSectorCount(), 0, 0);
}

char* Flux_Bloc_Complet::endWrite()
{
    if (!sameDescription && sectorsDone == savedSectorCount)
        sectorsDone = getSectorCount();
    return Flux_Bloc::endWrite();
}

// Bytes 0 to 2047 (boot sectors, FAT32 information sector, ext
// superblock) as primaries; as copies FAT32's backup boot sectors 6 to 8,
// the last sector (the NTFS boot sector's copy) and the places where
// e2fsck looks for a backup superblock by itself: block 8 x block size
// (plus one for 1 KiB blocks) for every block size.
void Flux_Bloc_Complet::holdRecognitionSectors()
{
    Flux_Bloc::holdRecognitionSectors();
    uint64_t size = support->getSectorSize();
    uint64_t count = support->getSectorCount();
    if (size == 0 || count == 0)
        return;
    for (uint64_t sector = 0; sector <= 2047 / size; ++sector)
        holdSector(sector);
    for (uint64_t sector = 6; sector <= 8; ++sector)
        holdCopySector(sector);
    holdCopySector(count - 1);
    for (uint64_t blockSize = 1024; blockSize <= 65536; blockSize *= 2) {
        uint64_t block = blockSize * 8 + (blockSize == 1024 ? 1 : 0);
        uint64_t offset = block * blockSize;
        for (uint64_t sector = offset / size; sector <= (offset + 1023) / size; ++sector)
            holdCopySector(sector);
    }
}

Flux_Bloc* Flux_Bloc_Complet::clone()
{
    return new Flux_Bloc_Complet(*this);
}

Flux_Bloc* createFluxBlocComplet(Support_Bloc* support, bool reading, bool sameDescription,
                                 uint64_t savedSectorCount)
{
    return new Flux_Bloc_Complet(support, reading, sameDescription, savedSectorCount);
}

void registerFluxBlocComplet()
{
    FluxCreators::wholeSupport = createFluxBlocComplet;
}
