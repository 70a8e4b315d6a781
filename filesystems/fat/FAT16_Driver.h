// FAT16_Driver.h -- FAT16 volumes: 16-bit entries, clean bit 0x8000 of
// entry 1.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT16_DRIVER_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT16_DRIVER_H

#include "filesystems/fat/FAT_Driver.h"

class FAT16_Driver : public FAT_Driver
{
public:
    // readCleanBit: a volume not shut down cleanly stays marked dirty.
    FAT16_Driver(Support_Bloc* support, bool* failed, bool readOnly, bool readCleanBit);

    bool checkBootSector(const unsigned char* boot) override;
};

#endif
