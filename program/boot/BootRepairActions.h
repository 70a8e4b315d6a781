// BootRepairActions.h -- the repairs of boot sectors, superblocks and the
// boot partition in the dispatch table: geometry (8), boot-sector copy
// (9), BOOTSECT files (10), bad sectors (11), boot partition (14).
#ifndef TARVELKIT_PROGRAM_BOOT_BOOT_REPAIR_ACTIONS_H
#define TARVELKIT_PROGRAM_BOOT_BOOT_REPAIR_ACTIONS_H

// Puts the five actions in the dispatch table.
void registerBootRepairActions();

#endif
