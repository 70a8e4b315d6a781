// BackupSetFile.h -- the choice of one file in a file dialog the caller
// opened, for every file a data action reads or writes; and the log file.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_BACKUP_SET_FILE_H
#define TARVELKIT_PROGRAM_BACKUPSET_BACKUP_SET_FILE_H

class Flux;
class IO_File;

// Asks the open file dialog for names until one is usable, and opens it
// into *file. mode 0-2 opens an existing file (read-only when writing is
// asked but the file refuses it), 3 or 4 creates one through the
// destination checks. answers receives the dialog's check boxes (may be
// null); automaticIndex is the place of "Use automatic naming" among them,
// or -1. A cancel ends the run with status 2 when stopOnCancel (after
// confirmation, when a text is given). Returns the owned name, or null
// when cancelled. *created (may be null) tells that a file opened for
// writing did not exist before.
char* openBackupSetFile(bool stopOnCancel, const char* confirmation, unsigned mode,
                        bool writing, Flux* source, bool* answers, int automaticIndex,
                        IO_File** file, bool* created = nullptr);

// The log file named by "log_file=" or chosen in a dialog, checked and
// opened into *file; null when none was given. The name is the caller's
// to free.
char* chooseLogFile(Flux* source, IO_File** file);
// Opens the log file once per run: "log_file=" first, else a dialog.
void askLogFileName(Flux* source);

#endif
