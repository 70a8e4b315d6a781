// BootConfigurationUpdate.h -- action 7: points the boot entries of a
// Windows boot configuration store at a partition that was moved, by
// rewriting the identification inside their device elements.
#ifndef TARVELKIT_PROGRAM_REGISTRY_BOOT_CONFIGURATION_UPDATE_H
#define TARVELKIT_PROGRAM_REGISTRY_BOOT_CONFIGURATION_UPDATE_H

#include "foundation/DeleteArray.h"

class HiveFile;
class IO_Driver;
class IO_File;
struct BootEntry;
struct PartitionIdentification;

// Runs the action to its end; returns once the store is closed and its
// driver flushed. Every failure stops the run.
void updateBootConfiguration();

// Opens the store on driver: given (from the options: any failure stops
// the run), else the default places, else a file the user names. Returns
// the hive over *file.
HiveFile* openBootStore(IO_Driver* driver, char* given, IO_File** file);

// The turns once the entries and the partition are known: the entry (named
// by entryName, else chosen), the confirmation (unless confirmByOptions
// and the entry came from the options), the writes, another turn. Stops
// the run on a missing entry and on a failed write.
void updateBootEntries(DeleteArray<BootEntry>& entries, const PartitionIdentification& id,
                       const char* entryName, bool confirmByOptions, IO_Driver* driver);

#endif
