// Flux_FAT16.cpp -- the FAT16 save stream.
#include "filesystems/fat/Flux_FAT16.h"

#include "filesystems/fat/FAT_Driver.h"
#include "imaging/backup/EnTete.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"

Flux_FAT16::Flux_FAT16(Support_Bloc* support, bool reading, bool sameDescription,
                     uint64_t minimumSize, uint64_t maximumSize)
    : Flux_FAT(support, EnTete::kTypeFat16, reading, sameDescription, kFat16, minimumSize,
               maximumSize)
{
}

Flux_Bloc* Flux_FAT16::clone()
{
    return new Flux_FAT16(*this);
}

bool Flux_FAT16::openFatDriver(char** error)
{
    IO_Driver* driver = DriverManager::getDriver(kDriverFat16, support, true, error, nullptr);
    fatDriver = static_cast<FAT_Driver*>(driver);
    return fatDriver != nullptr;
}
