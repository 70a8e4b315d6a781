// BackupSetState.h -- what the run remembers of the backup set being
// written and of the one being read: numbers, names and choices that the
// next file of each set is derived from.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_BACKUP_SET_STATE_H
#define TARVELKIT_PROGRAM_BACKUPSET_BACKUP_SET_STATE_H

#include <cstdint>

// File numbers count from 0; texts show number + 1. Names are owned.
struct BackupSetState
{
    bool destinationAutomatic;      // "Use automatic naming" of the set written
    uint32_t lastDestinationNumber;
    char* lastDestinationName;      // seed of the next automatic name
    uint32_t lastMaximumSize;       // bytes, of the last destination file
    bool lastDestinationCreated;    // that file did not exist before the run
    bool sourceAutomatic;           // the same for the set read
    uint32_t lastSourceNumber;
    char* lastSourceName;
};

extern BackupSetState backupSetState;

// Frees both names and resets everything; after a segmentation fault the
// names are only forgotten.
void freeBackupSetGlobals();

// Puts freeBackupSetGlobals on the exit-function stack; once per run.
void registerBackupSetCleanup();

// Replaces an owned name by a copy of name (null clears it).
void replaceBackupSetName(char** slot, const char* name);

#endif
