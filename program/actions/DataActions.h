// DataActions.h -- the actions that move data between an element and a
// backup: save (1), restore (2), copy an element (3), check a backup (4),
// copy a backup (5), explore a partition (12) or a backup (13), simulate
// an element (15); and the two small actions of the resident driver and
// NTFS drives (16, 17).
#ifndef TARVELKIT_PROGRAM_ACTIONS_DATA_ACTIONS_H
#define TARVELKIT_PROGRAM_ACTIONS_DATA_ACTIONS_H

#include "imaging/backup/EnTete.h"

// The header and restore-limits record of the running action's element.
extern EnTete::T_Header elementHeader;
extern EnTete::T_RestoreLimits elementRecord;

// Each runs its action and returns its success (false: ended with a
// warning); failures stop the run themselves. Both streams are released
// before the return.
bool saveElement(int action);
bool restoreElement(int action);
bool copyElement(int action);
bool checkBackup(int action);
bool copyBackup(int action);
bool simulateElement(int action);
bool explorePartition(int action);
bool exploreBackup(int action);
bool driverInformationAction(int action);
bool ntfsFilesAction(int action);

// Puts the actions above in the dispatch table.
void registerDataActions();

#endif
