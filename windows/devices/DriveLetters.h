// DriveLetters.h -- drive letters: which exist, their types, their space
// and label, and the letters of the logical drives. Letters may be given
// in lower case.
#ifndef TARVELKIT_WINDOWS_DEVICES_DRIVE_LETTERS_H
#define TARVELKIT_WINDOWS_DEVICES_DRIVE_LETTERS_H

#include <cstdint>

class StringArray;

// The letters handled: 'A' and the 31 after it.
extern const unsigned driveLetterCount;

// True when the letter is in range and its drive is a CD-ROM.
bool isCdromDrive(char letter);

// Windows 9x: true when the letter is a second letter of a physical drive
// whose active letter is another (errno 0); false on NT, and with errno
// ENODEV when the system cannot tell.
bool isAliasDriveLetter(char letter);

// Windows 9x: makes the letter the active one of its physical drive when
// its drive number is below the active one's (so A: can take over from
// B:, never B: from A:). Nothing on NT.
void activateDriveLetter(char letter);

// True when the letter names a usable drive (errno 0); *removable tells a
// CD-ROM or removable drive. False with errno ENOENT for no drive there.
bool probeDriveLetter(char letter, bool* removable);

// True when the letter names an existing drive; false with errno ENOENT.
bool driveLetterExists(char letter);

// Free bytes (to the caller) and total bytes of the drive's root, in 64
// bits even where only the cluster counts are known; false on failure.
bool driveFreeBytes(char letter, uint64_t* bytes);
bool driveTotalBytes(char letter, uint64_t* bytes);

// Total clusters, bytes per cluster and bytes per sector; 0 on failure.
uint64_t driveClusterCount(char letter);
uint32_t driveClusterBytes(char letter);

// Owned copy of the volume label; null when empty or unreadable.
char* driveVolumeLabel(char letter);

// Appends "A:", "C:", ... for each logical drive, in letter order.
void listMountDirectories(StringArray& directories);

#endif
