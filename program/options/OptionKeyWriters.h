// OptionKeyWriters.h -- the key lines of the options file that repeats a
// run, written from the settings.
#ifndef TARVELKIT_PROGRAM_OPTIONS_OPTION_KEY_WRITERS_H
#define TARVELKIT_PROGRAM_OPTIONS_OPTION_KEY_WRITERS_H

#include "program/options/OptionsFull.h"

class OptionsOutput;

// Writes a line for each setting that a batch run needs to repeat this
// one; file names whole or only their last component (fullNames). False
// once a write failed: the later lines are then skipped.
bool writeOptionKeys(OptionsOutput& output, const OptionsFull::T_Settings& settings,
                     bool fullNames);

#endif
