// RemoveOperation.h -- removing files and directory trees on the explored
// driver (erm, the explorer's removal) and on the host tree (srm).
#ifndef TARVELKIT_EXPLORE_FILES_REMOVE_OPERATION_H
#define TARVELKIT_EXPLORE_FILES_REMOVE_OPERATION_H

#include <cstddef>
#include <cstdint>

#include "explore/files/CopyOperation.h"

class Driver;
class IO_DirEntry;
class Repertoire_Driver;
class StringArray;

// Option bits of the remove commands.
enum RemoveOption {
    kRemoveRecursive = 0x1,
    kRemoveForce = 0x2,
    kRemoveKeepSpecial = 0x4,
    kRemoveVerbose = 0x8,
    kRemovePaged = 0x10
};

// One entry waiting for removal.
struct T_EntryToRemove
{
    uint64_t identifier;
    char* name;   // owned
};

typedef BasicArray<T_EntryToRemove, T_EntryToRemove const> T_EntriesToRemove;

// The one removal that runs (process-wide): set by beginRemove, cleared
// by endRemove.
struct RemoveOperation
{
    Driver* driver;   // null for the host tree
    bool cancelled;
    int options;
    bool removeAll;
    bool removeNone;
    bool removeAllSpecial;
    bool keepSpecial;
    char* path;
    size_t pathCapacity;
    char* currentDirectory;
    T_IdentifierStack directories;
};

extern RemoveOperation removeState;

void beginRemove(Driver* driver, int options);
void endRemove();
bool removeFromDriver(Driver* driver, int options, bool ignoreCase, const StringArray& words);
bool removeEntries(int options, bool ignoreCase, const StringArray& words);
bool removeSelectedEntries(const char* directoryPath, Repertoire_Driver* directory,
                           const StringArray& names);
bool removeDirectoryTree(uint64_t identifier, const char* name);
bool prepareFileRemoval(const IO_DirEntry* entry, T_EntriesToRemove* stack);
bool prepareDirectoryRemoval(const IO_DirEntry* entry, T_EntriesToRemove* stack);
bool removeFileOnDriver(const char* name);
// The explorer window's whole removal.
bool removeEntriesOperation(Driver* driver, const char* directoryPath,
                            Repertoire_Driver* directory, const StringArray& names, int options);

#endif
