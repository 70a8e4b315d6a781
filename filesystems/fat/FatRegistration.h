// FatRegistration.h -- the FAT12, FAT16 and FAT32 driver kinds (1, 2, 3)
// in the driver manager's table: creators, boot-sector sizes and probes.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_REGISTRATION_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_REGISTRATION_H

class IO_Driver;
class IO_DriverCreateParam;
class Support_Bloc;

// Read-write drivers; FAT16 and FAT32 read the clean bit. A null support
// sets *failed and answers null.
IO_Driver* createFat12Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param);
IO_Driver* createFat16Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param);
IO_Driver* createFat32Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param);

void registerFat12Driver();
void registerFat16Driver();
void registerFat32Driver();

#endif
