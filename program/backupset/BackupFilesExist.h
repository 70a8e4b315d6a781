// BackupFilesExist.h -- the passes over the files of a set that a run
// does not read or write itself: the check, before a restore, that every
// file can be found, the emptying, after a save, of prepared files that
// were not needed, and the end of a checked set.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_BACKUP_FILES_EXIST_H
#define TARVELKIT_PROGRAM_BACKUPSET_BACKUP_FILES_EXIST_H

#include <cstdint>

class Flux_Octet;

// From the last file opened of the set read by stream, opens every further
// file the options name (file= or automatic naming) and checks its header
// against the one before. Any missing or bad file ends the run (status 1),
// unless "-nocrc" lets the user accept a bad CRC.
void checkBackupFilesExist(Flux_Octet* stream);

// With "empty_files=": empties the file= names after the last file written,
// then, with automatic naming and "nb_files=", the automatic names up to
// that count. Stops silently at the first file that is missing or cannot
// be opened.
void emptyRemainingBackupFiles();

// After a check pass that read the whole set through stream: a further file
// that continues the set after the one marked last, or data whose length
// differs from what the header's element needs, would make a restore fail
// midway. Either ends the run (status 1) with its reason. A filesystem
// stream's length is judged by the stream itself, against its block header.
void checkBackupSetEnd(Flux_Octet* stream);

#endif
