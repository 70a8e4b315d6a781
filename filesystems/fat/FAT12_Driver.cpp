// FAT12_Driver.cpp -- FAT12 volumes.
#include "filesystems/fat/FAT12_Driver.h"

#include "imaging/io/IoCodes.h"

// Mounts with the FAT12 type code; completeMount gets false, so the clean bit is never read.
FAT12_Driver::FAT12_Driver(Support_Bloc* support, bool* failed, bool readOnly)
    : FAT_Driver(kDriverFat12, support, kFat12, failed, readOnly)
{
    completeMount(failed, false);
}

// FAT12 and FAT16 share one boot-sector check.
bool FAT12_Driver::checkBootSector(const unsigned char* boot)
{
    return checkFat1216BootSector(boot);
}
