// Flux_FAT12.cpp -- the FAT12 save stream.
#include "filesystems/fat/Flux_FAT12.h"

#include "filesystems/fat/FAT_Driver.h"
#include "imaging/backup/EnTete.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"

Flux_FAT12::Flux_FAT12(Support_Bloc* support, bool reading, bool sameDescription,
                     uint64_t minimumSize, uint64_t maximumSize)
    : Flux_FAT(support, EnTete::kTypeFat12, reading, sameDescription, kFat12, minimumSize,
               maximumSize)
{
}

Flux_Bloc* Flux_FAT12::clone()
{
    return new Flux_FAT12(*this);
}

bool Flux_FAT12::openFatDriver(char** error)
{
    IO_Driver* driver = DriverManager::getDriver(kDriverFat12, support, true, error, nullptr);
    fatDriver = static_cast<FAT_Driver*>(driver);
    return fatDriver != nullptr;
}
