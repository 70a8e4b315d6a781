// ActionMenu.h -- the action menu shown when no action switch is given.
#ifndef TARVELKIT_PROGRAM_RUN_ACTION_MENU_H
#define TARVELKIT_PROGRAM_RUN_ACTION_MENU_H

#include <cstddef>

// The menu text of an action (0: the load row).
const char* actionMenuText(int action);

// The actions of the rows shown, in menu order, into rows (room for 19);
// returns their number. The load row (action 0) is shown while the options
// file is not given, or neither partition nor device marker is, or the
// drive marker is not.
size_t shownMenuActions(const char* optionsFile, const char* partitionMarker,
                        const char* deviceMarker, const char* driveMarker, int* rows);

// The action-menu call-back of the options: shows the menu until an action
// is chosen and returns it (1 to 18).
int chooseAction(char** optionsFile, char** partitionMarker, char** deviceMarker,
                 char** driveMarker);

#endif
