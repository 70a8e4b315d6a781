// ScriptHooks.h -- services of the program layer that exploration calls
// without including it: the program fills the record at start-up.
#ifndef TARVELKIT_EXPLORE_SCRIPT_HOOKS_H
#define TARVELKIT_EXPLORE_SCRIPT_HOOKS_H

#include <cstdint>

#include "foundation/UserInterface.h"

struct T_ScriptHooks
{
    // The interactive choice and mount of one more partition: its mount
    // number, or -1. Null until the program sets it.
    int64_t (*choosePartitionToMount)();
    // What a file choice of exploration offers beside a name ("Save as" of
    // the file editor): the creation of a directory and the mount of a
    // partition. Null: the choice goes without that offer.
    MakeDirectoryCallback createDirectory;
    MountCallback mountPartition;
};

// Process-wide; every member starts null.
extern T_ScriptHooks scriptHooks;

#endif
