// Ext2Registration.h -- how the program finds the ext2 driver: its entry
// in the driver-kind table (creator, probe) and the hook that marks a
// volume modified after its superblock area was restored.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_REGISTRATION_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_REGISTRATION_H

#include <cstdint>

class IO_Driver;
class IO_DriverCreateParam;
class Support_Bloc;

// Fills driver kind 5 and installs the superblock-restore hook.
void registerExt2Driver();

// A new driver (failed set when the support holds no mountable ext2
// volume; the caller releases it), or null for a null support.
IO_Driver* createExt2Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param);
// Sectors of that size that hold the first 2048 bytes.
int ext2SectorsToProbe(int sectorSize);
// True when bytes (at least 2048) start an ext2 volume that fits
// supportByteCount; partitionType receives 0x83. The other places are
// left alone.
bool probeExt2(const uint8_t* bytes, uint64_t byteCount, uint64_t supportByteCount,
               uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
               uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
               uint8_t* partitionType);

#endif
