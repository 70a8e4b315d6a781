// RegistryFiles.h -- the opening and the closing of the hive files that the
// registry and boot-configuration actions change in place.
#ifndef TARVELKIT_PROGRAM_REGISTRY_REGISTRY_FILES_H
#define TARVELKIT_PROGRAM_REGISTRY_REGISTRY_FILES_H

#include "program/base/ProgramMessages.h"

class HiveFile;
class IO_Driver;
class IO_File;

// The driver of the element that holds the hive: the support target of
// the options set to target for the choice, mask and texts as the chooser
// takes them. No element ends the run with status 1; an element that a
// mount or the host uses stops it. *byOptions tells whether the options
// chose it.
IO_Driver* chooseRegistryElement(int target, int mask, const char* title, const char* help,
                                 bool* byOptions);

// Opens path on driver in update mode, and the hive over it. Returns the
// hive (owned; it reads *file, which stays open until closeRegistryFile),
// or null with *file closed and *message an owned "Registry file..."
// text: the driver's error, or that the file is not a hive.
HiveFile* openRegistryFile(IO_Driver* driver, const char* path, IO_File** file, char** message);

// The "Registry file..." message for a file that opened but is not a hive.
char* notRegistryFileMessage(const char* path);

// The end of both actions: closes the file through the driver, flushes
// the driver and gives back the caller's use of it. A failure shows
// failure (one "%s": the driver's error) and ends the run with status 1.
void closeRegistryFile(IO_Driver* driver, IO_File** file, ProgramMessage failure);

#endif
