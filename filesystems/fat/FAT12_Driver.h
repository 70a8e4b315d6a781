// FAT12_Driver.h -- FAT12 volumes: 12-bit entries, no clean bit.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT12_DRIVER_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT12_DRIVER_H

#include "filesystems/fat/FAT_Driver.h"

class FAT12_Driver : public FAT_Driver
{
public:
    FAT12_Driver(Support_Bloc* support, bool* failed, bool readOnly);

    bool checkBootSector(const unsigned char* boot) override;
};

#endif
