// Flux_Bloc_Complet.h -- the whole-support stream: all sectors of an
// element, in order (header filesystem type 0).
#ifndef TARVELKIT_IMAGING_SUPPORTS_FLUX_BLOC_COMPLET_H
#define TARVELKIT_IMAGING_SUPPORTS_FLUX_BLOC_COMPLET_H

#include <cstdint>

#include "imaging/supports/Flux_Bloc.h"

class Flux_Bloc_Complet : public Flux_Bloc
{
public:
    // savedSectorCount: on restore, the sectors the backup holds; 0 on save.
    Flux_Bloc_Complet(Support_Bloc* support, bool reading, bool sameDescription,
                      uint64_t savedSectorCount);
    Flux_Bloc_Complet(const Flux_Bloc_Complet& other) = default;

    char* getDescription(int kind) override;
    // With a sector map, sector n lies at n times the sector size.
    void startWrite() override;
    // Onto another element that received every saved sector, the restore
    // is complete and the rest of the support stays as it was.
    char* endWrite() override;
    Flux_Bloc* clone() override;
    // The stream does not know the element's filesystem: it holds where
    // any of them, and the tools that probe for their copies, look.
    void holdRecognitionSectors() override;

    uint64_t getSavedSectorCount() const { return savedSectorCount; }

private:
    uint64_t savedSectorCount;
};

// The registry's creator; never null.
Flux_Bloc* createFluxBlocComplet(Support_Bloc* support, bool reading, bool sameDescription,
                                 uint64_t savedSectorCount);

#endif
