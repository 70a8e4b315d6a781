// DriveLetterMarks.h -- the marks of the drive letters that the program
// changed in this run, through the host or through its own access to a
// support, so that one drive is never changed along both roads.
#ifndef TARVELKIT_WINDOWS_HOST_DRIVE_LETTER_MARKS_H
#define TARVELKIT_WINDOWS_HOST_DRIVE_LETTER_MARKS_H

class IO_Driver;
class Support_Bloc;

// The state of a letter. A letter changed through the host may later be
// changed by a mount or a restore; the reverse is refused before it
// happens.
enum DriveLetterMark {
    kDriveNotMarked = 0,
    kDriveChangedByHost = 1,     // a host path on it was changed
    kDriveChangedBySupport = 2   // a mount or a restore changed its support
};

// The letters marked: 'A' and the 31 codes after it.
const unsigned kDriveLetterMarkCount = 32;

// Unmarks every letter. The start clears them before the action.
void clearDriveLetterMarks();

// The index of the letter that begins name ("c:..." gives 2), or -1 when
// name does not begin with a letter of the 32 codes and ':'.
int driveLetterIndex(const char* name);

// The mark of a letter index; 0 for an index out of range.
DriveLetterMark driveLetterMark(int index);

// Raises the mark of a letter index to mark; never lowers it. Nothing for
// an index out of range.
void markDriveLetter(int index, DriveLetterMark mark);

// Raises to mark every letter that begins one of the support's names.
void markSupportDriveLetters(const Support_Bloc* support, DriveLetterMark mark);

// Some letter has the mark.
bool isAnyDriveLetterMarked(DriveLetterMark mark);

// The letter of the host driver's current directory when it begins with
// an upper-case drive name, else 'A'.
char currentDriveLetterOf(IO_Driver* host);

#endif
