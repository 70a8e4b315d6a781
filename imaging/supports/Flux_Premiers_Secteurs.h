// Flux_Premiers_Secteurs.h -- the first sectors of a support: a disk's
// master boot record (type 6) or the sectors before its first partition
// (7), a FAT or NTFS boot sector area (9), an ext2 superblock area (10).
#ifndef TARVELKIT_IMAGING_SUPPORTS_FLUX_PREMIERS_SECTEURS_H
#define TARVELKIT_IMAGING_SUPPORTS_FLUX_PREMIERS_SECTEURS_H

#include <cstddef>
#include <cstdint>

#include "imaging/supports/Flux_Bloc.h"

// A restore of type 6 or 7 keeps the destination disk's signature and
// partition entries (bytes 440-443 and 446-509 of sector 0) and writes
// through a write window, since the disk need not be open. Saved sectors
// beyond count are consumed without being written.
class Flux_Premiers_Secteurs : public Flux_Bloc
{
public:
    // count: the sectors of this stream on its support, from sector 0.
    // savedCount: on restore, the sectors the backup holds.
    Flux_Premiers_Secteurs(Support_Bloc* support, int type, bool reading, bool sameDescription,
                           uint64_t count, uint64_t savedCount);
    Flux_Premiers_Secteurs(const Flux_Premiers_Secteurs& other) = default;

    char* getDescription(int kind) override;
    const char* checkFileCreation(const char* path, int purpose) override;
    // Also writes count into the element description: header bytes 58-65
    // on a partition, 94-101 on other supports.
    void fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) override;
    uint64_t write(const void* data, size_t length) override;
    char* endWrite() override;
    uint64_t getMemoryNeeded() override;
    Flux_Bloc* clone() override;
    void holdRecognitionSectors() override;
    uint64_t getSectorCount() override;
    const StringArray& getSupportNames() override;

    uint64_t getSavedCount() const { return savedCount; }
    uint64_t getSkipped() const { return skipped; }

private:
    bool isDiskArea() const;
    // The element's name in the windows.
    const char* elementName() const;

    uint64_t count;
    uint64_t savedCount;
    uint64_t skipped;    // saved sectors beyond count, consumed unwritten
};

// The registry's creator; never null.
Flux_Bloc* createFluxPremiersSecteurs(Support_Bloc* support, int type, bool reading,
                                      bool sameDescription, uint64_t count, uint64_t savedCount);

#endif
