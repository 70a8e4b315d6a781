// ResidentDriverState.h -- what the program knows of the resident driver
// that presents a backup as a drive. No such driver exists in this build:
// its state is fixed (no drive letter, sector size 0, no file) and the
// requests to it do nothing.
#ifndef TARVELKIT_PROGRAM_RESIDENT_DRIVER_STATE_H
#define TARVELKIT_PROGRAM_RESIDENT_DRIVER_STATE_H

#include <cstdint>

#include "foundation/StringArray.h"

char residentDriverLetter();
uint32_t residentDriverSectorSize();
// The backup files the driver simulates.
StringArray residentDriverFiles();
// Asks the driver to stop simulating its element.
void stopResidentDriverSimulating();

#endif
