// Flux_FAT16.h -- the FAT16 save stream (header filesystem type 2).
#ifndef TARVELKIT_FILESYSTEMS_FAT_FLUX_FAT16_H
#define TARVELKIT_FILESYSTEMS_FAT_FLUX_FAT16_H

#include "filesystems/fat/Flux_FAT.h"

class Flux_FAT16 : public Flux_FAT
{
public:
    Flux_FAT16(Support_Bloc* support, bool reading, bool sameDescription, uint64_t minimumSize,
              uint64_t maximumSize);
    Flux_FAT16(const Flux_FAT16& other) = default;

    Flux_Bloc* clone() override;
    bool openFatDriver(char** error) override;
};

#endif
