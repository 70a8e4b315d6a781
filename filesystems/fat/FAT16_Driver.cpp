// FAT16_Driver.cpp -- FAT16 volumes.
#include "filesystems/fat/FAT16_Driver.h"

#include "imaging/io/IoCodes.h"

// Same as FAT12, except that readCleanBit is passed on to completeMount.
FAT16_Driver::FAT16_Driver(Support_Bloc* support, bool* failed, bool readOnly, bool readCleanBit)
    : FAT_Driver(kDriverFat16, support, kFat16, failed, readOnly)
{
    completeMount(failed, readCleanBit);
}

// Uses the FAT12/16 boot-sector check; FAT32 has its own.
bool FAT16_Driver::checkBootSector(const unsigned char* boot)
{
    return checkFat1216BootSector(boot);
}
