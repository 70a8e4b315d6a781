// FatRegistration.cpp -- the FAT driver kinds.
#include "filesystems/fat/FatRegistration.h"

#include "filesystems/fat/FAT12_Driver.h"
#include "filesystems/fat/FAT16_Driver.h"
#include "filesystems/fat/FAT32_Driver.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"

// The param argument is ignored. FAT12 gets one flag fewer than FAT16 and FAT32 because only those
// two widths have a clean bit in entry 1 of the table.
IO_Driver* createFat12Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* /*param*/)
{
    // Checked before construction, so no driver object is ever built over a missing support;
    // failed is written without a check and must point to writable storage.
    if (support == nullptr) {
        *failed = true;
        return nullptr;
    }
    // Returned whatever the constructor leaves in *failed, so the caller must read *failed before
    // trusting the object.
    return new FAT12_Driver(support, failed, false);
}

IO_Driver* createFat16Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* /*param*/)
{
    if (support == nullptr) {
        *failed = true;
        return nullptr;
    }
    return new FAT16_Driver(support, failed, false, true);
}

IO_Driver* createFat32Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* /*param*/)
{
    if (support == nullptr) {
        *failed = true;
        return nullptr;
    }
    return new FAT32_Driver(support, failed, false, true);
}

void registerFat12Driver()
{
    // Each kind is entered under its code with three functions: the creator above, the shared
    // boot-sector size function and a probe for that width.
    DriverManager::registerDriverType(kDriverFat12,
                                      { createFat12Driver, fatBootSectorSectors, probeFat12BootSector });
}

void registerFat16Driver()
{
    DriverManager::registerDriverType(kDriverFat16,
                                      { createFat16Driver, fatBootSectorSectors, probeFat16BootSector });
}

void registerFat32Driver()
{
    DriverManager::registerDriverType(kDriverFat32,
                                      { createFat32Driver, fatBootSectorSectors, probeFat32BootSector });
}
