// BackupSetState.cpp -- the backup-set globals of a run.
#include "program/backupset/BackupSetState.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"

// Reset to zero and null by freeBackupSetGlobals once it has run.
BackupSetState backupSetState;

void replaceBackupSetName(char** slot, const char* name)
{
    // The copy is made before the old name is freed, so passing the slot's own current name still
    // works.
    char* copy = duplicateString(name);
    free(*slot);
    *slot = copy;
}

void freeBackupSetGlobals()
{
    // After a segmentation fault the names are not freed; the reset below only forgets them.
    if (!inSegmentationFault()) {
        free(backupSetState.lastDestinationName);
        free(backupSetState.lastSourceName);
    }
    // Value-initialising this plain struct sets every number and flag to zero or false and both
    // names to null.
    backupSetState = BackupSetState();
}

void registerBackupSetCleanup()
{
    registerExitFunction(freeBackupSetGlobals);
}
