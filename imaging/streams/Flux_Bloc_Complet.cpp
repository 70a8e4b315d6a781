// Flux_Bloc_Complet.cpp -- the whole-support stream.
#include "imaging/streams/Flux_Bloc_Complet.h"

#include <cstdlib>

#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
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
    // Only kind 1 with a support name gets the custom row; any other kind, or a null name, falls
    // through to the base description.
    if (kind == 1) {
        char* name = support->getText(2);
        if (name != nullptr) {
            char* size = sizeText(getSize(), true, false);
            char* row = formatAllocated(messageText(msgFluxSaveKindRow), name,
                                        messageText(msgFluxAllSectors), size);
            // getText and sizeText hand back allocated strings that this method owns, so both are
            // freed once the row holds their text.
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
    // The map is laid out over the support's own sector count once the base start has run.
    if (sectorMap != nullptr)
        sectorMap->setBitmapLayout(support->getSectorCount(), 0, 0);
}

char* Flux_Bloc_Complet::endWrite()
{
    // On a restore onto a different element, a full restore of the saved sectors is counted as
    // this support's whole sector count. For example, 1000 saved sectors restored onto a
    // 2000-sector support raise sectorsDone from 1000 to 2000 before the base end runs.
    if (!sameDescription && sectorsDone == savedSectorCount)
        sectorsDone = getSectorCount();
    return Flux_Bloc::endWrite();
}

Flux_Bloc* Flux_Bloc_Complet::clone()
{
    // A member-wise copy that keeps the same support pointer and savedSectorCount.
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
