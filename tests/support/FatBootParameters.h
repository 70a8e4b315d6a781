// FatBootParameters.h -- test doubles of the FAT12, FAT16 and FAT32 driver
// kinds' boot-sector callbacks, for code that asks the driver manager what
// a boot sector says: the BIOS parameter block read as the FAT drivers
// read it, recognised by its filesystem label.
#ifndef TARVELKIT_TESTS_SUPPORT_FAT_BOOT_PARAMETERS_H
#define TARVELKIT_TESTS_SUPPORT_FAT_BOOT_PARAMETERS_H

// Registers the three kinds (detection count 1 sector of 512 bytes, boot
// parameters from the BIOS parameter block) while it lives; the kinds are
// left empty afterwards.
class FatBootParameters
{
public:
    FatBootParameters();
    ~FatBootParameters();
    FatBootParameters(const FatBootParameters&) = delete;
    FatBootParameters& operator=(const FatBootParameters&) = delete;
};

#endif
