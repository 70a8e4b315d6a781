// DosDriveMap.h -- the DOS logical drive map of Windows 9x: which letter of
// a physical drive with several letters is the active one.
#ifndef TARVELKIT_WINDOWS_DEVICES_DOS_DRIVE_MAP_H
#define TARVELKIT_WINDOWS_DEVICES_DOS_DRIVE_MAP_H

// INT 21h AX=440Eh for drive (1 for A:): true with the carry clear, *active
// then the active drive number of that physical drive (0 when it has one
// letter only).
bool getLogicalDriveMap(unsigned drive, unsigned* active);

// INT 21h AX=440Fh: asks DOS to make drive the active letter; true with the
// carry clear.
bool setLogicalDriveMap(unsigned drive);

#endif
