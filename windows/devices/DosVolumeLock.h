// DosVolumeLock.h -- the Windows 9x lock of a logical or physical volume
// through the DOS lock functions (INT 21h AX=440Dh): two levels taken one
// after the other, the FAT32 category first, the older one where the
// system refuses it.
#ifndef TARVELKIT_WINDOWS_DEVICES_DOS_VOLUME_LOCK_H
#define TARVELKIT_WINDOWS_DEVICES_DOS_VOLUME_LOCK_H

#include <cstdint>

// The volume kinds, the minor code of the lock function.
enum DosVolumeKind
{
    kDosLogicalVolume = 0x4A,     // BL: a drive number, 1 for A:
    kDosPhysicalVolume = 0x4B     // BL: a BIOS drive number
};

// null on success with *fat32Form telling the category used; else the lock
// message (not owned), nothing left locked and the system's last error the
// failing AX.
const char* takeDosVolumeLock(DosVolumeKind kind, uint8_t drive, bool* fat32Form);

// The two unlocks, in the category the lock used.
void releaseDosVolumeLock(DosVolumeKind kind, uint8_t drive, bool fat32Form);

#endif
