// ActionNumbers.h -- the numbers of the program's actions, as the menu,
// the command-line switches, the options file and the exit report know them.
#ifndef TARVELKIT_PROGRAM_BASE_ACTION_NUMBERS_H
#define TARVELKIT_PROGRAM_BASE_ACTION_NUMBERS_H

enum ActionNumber {
    kActionOptionsFile = 0,        // load an options or marker file
    kActionSave = 1,
    kActionRestore = 2,
    kActionCopyElement = 3,
    kActionCheck = 4,
    kActionCopyBackup = 5,
    kActionMountedDevices = 6,
    kActionBootConfiguration = 7,
    kActionGeometry = 8,
    kActionBootSectorCopy = 9,
    kActionBootsectFiles = 10,
    kActionBadSectors = 11,
    kActionExplorePartition = 12,
    kActionExploreBackup = 13,
    kActionBootPartition = 14,
    kActionSimulate = 15,
    kActionDriverInformation = 16,
    kActionNtfsFiles = 17,
    kActionMarkerFiles = 18,
    kLastAction = kActionMarkerFiles
};

#endif
