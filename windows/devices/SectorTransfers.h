// SectorTransfers.h -- what the Windows 9x transfers of a lettered drive
// need beyond its handle: the DOS call form that works on that drive,
// learnt when the drive is locked and kept for its later transfers.
#ifndef TARVELKIT_WINDOWS_DEVICES_SECTOR_TRANSFERS_H
#define TARVELKIT_WINDOWS_DEVICES_SECTOR_TRANSFERS_H

// The mode (DosAccessMode) the transfers of drive letter start from.
void setDriveAccessMode(char letter, int mode);

#endif
