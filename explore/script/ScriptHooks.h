// ScriptHooks.h -- services of the program layer that exploration calls
// without including it: the program fills the record at start-up.
#ifndef TARVELKIT_EXPLORE_SCRIPT_SCRIPT_HOOKS_H
#define TARVELKIT_EXPLORE_SCRIPT_SCRIPT_HOOKS_H

#include <cstdint>

struct T_ScriptHooks
{
    // The interactive choice and mount of one more partition: its mount
    // number, or -1. Null until the program sets it.
    int64_t (*choosePartitionToMount)();
};

// Process-wide; every member starts null.
extern T_ScriptHooks scriptHooks;

#endif
