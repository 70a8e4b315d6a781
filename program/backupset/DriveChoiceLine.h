// DriveChoiceLine.h -- the line that shows a drive and its free space in
// the drive lists of the file dialogs.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_DRIVE_CHOICE_LINE_H
#define TARVELKIT_PROGRAM_BACKUPSET_DRIVE_CHOICE_LINE_H

// Returns an owned line: the path in 11 columns, a blank, the size text
// right-aligned so that it ends at column 29, unless the path or the text
// is longer than its room (then a single blank separates them).
char* formatDriveLine(const char* path, const char* sizeText);

#endif
