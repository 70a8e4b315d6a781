// MountedDevicesUpdate.h -- action 6: gives a drive letter of a Windows
// installation to a partition, by rewriting that letter's value in the
// MountedDevices key of the installation's SYSTEM hive.
#ifndef TARVELKIT_PROGRAM_REGISTRY_MOUNTED_DEVICES_UPDATE_H
#define TARVELKIT_PROGRAM_REGISTRY_MOUNTED_DEVICES_UPDATE_H

class HiveFile;
class IO_Driver;
class IO_File;
struct PartitionIdentification;

// Runs the action to its end; returns once the hive is closed and its
// driver flushed. Every failure stops the run.
void updateMountedDevices();

// Opens System32/config/SYSTEM below directory (owned, taken; null: asked
// in a directory dialog on driver), showing why and asking for the
// directory again until a hive opens. Returns the hive over *file.
HiveFile* openSystemHive(IO_Driver* driver, char* directory, IO_File** file);

// One turn once the partition is known: the letter (given by the options
// when letterGiven, else chosen from the values of id's style), the
// confirmation (when confirm), the write. Returns false when the user
// cancelled the letter choice; stops the run on a missing key or value and
// on a failed write.
bool updateDriveLetter(HiveFile* hive, const PartitionIdentification& id, bool letterGiven,
                       char letter, bool confirm);

#endif
