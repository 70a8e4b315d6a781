// Vwin32Transfers.h -- the Windows 9x bodies of the disk and lettered-drive
// sector transfers: extended BIOS transfers (INT 13h AH=42h-44h) for hard
// disks, DOS absolute-sector calls for drives. Each keeps its disk's or
// drive's mode, which only moves towards the more capable or the safer form.
#ifndef TARVELKIT_WINDOWS_DEVICES_VWIN32_TRANSFERS_H
#define TARVELKIT_WINDOWS_DEVICES_VWIN32_TRANSFERS_H

#include <cstdint>

#include "host/DeviceHandle.h"

// writeVerifyMode of an LBA disk: 0 a plain write then AH=44h; 1 and 2 the
// write-with-verify value of AH=43h; 0xFF verification not available.
enum { kWriteThenVerify = 0, kVerifyUnavailable = 0xFF };

// deviceAccessMode of a lettered drive.
enum DosAccessMode
{
    kDosRegisters = 0,            // INT 25h/26h, sectors 0-65535 only
    kDosPacket = 1,               // INT 25h/26h with a DISKIO packet
    kDosFat32 = 2                 // INT 21h AX=7305h
};

// The disk is device.drive (a BIOS number); three tries, a reset after each
// failure; a failed one-sector read leaves zeros.
bool biosDiskReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                         void* buffer);
// verify: whether the user wants written sectors verified.
bool biosDiskWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                          const void* data, bool verify, uint8_t* writeVerifyMode);

// The drive is the letter device.drive; *accessMode is the drive's mode.
bool dosDriveReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                         void* buffer, int* accessMode);
bool dosDriveWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                          const void* data, int* accessMode);

#endif
