// Flux_FAT12.h -- the FAT12 save stream (header filesystem type 1).
#ifndef TARVELKIT_FILESYSTEMS_FAT_FLUX_FAT12_H
#define TARVELKIT_FILESYSTEMS_FAT_FLUX_FAT12_H

#include "filesystems/fat/Flux_FAT.h"

class Flux_FAT12 : public Flux_FAT
{
public:
    Flux_FAT12(Support_Bloc* support, bool reading, bool sameDescription, uint64_t minimumSize,
              uint64_t maximumSize);
    Flux_FAT12(const Flux_FAT12& other) = default;

    Flux_Bloc* clone() override;
    bool openFatDriver(char** error) override;
};

#endif
