// FileDialogCallbacks.h -- what the file dialogs of the data actions offer
// besides a name: the drive list, directory creation, a text viewer, the
// mount of a partition.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_FILE_DIALOG_CALLBACKS_H
#define TARVELKIT_PROGRAM_BACKUPSET_FILE_DIALOG_CALLBACKS_H

#include "foundation/StringArray.h"

class IO_Driver;

// Returns the owned drive line of path: the path and its free space.
char* driveChoiceLine(const char* path);

// The drive lines of the roots that are not on a removable medium.
StringArray listDriveChoices();

// Creates a directory that the user names under directory (null: the
// driver's current directory, else the host's). Returns the owned path of
// the new directory, or null (refused, cancelled or failed, the reason
// shown).
char* askCreateDirectory(IO_Driver* driver, const char* directory);

// Shows a text file (at most 1 MiB) in the interface's viewer.
void showTextFileCallback(const char* path);

// Lets the user mount a partition and reports the new mount to the open
// file dialog.
void mountPartitionCallback();

#endif
