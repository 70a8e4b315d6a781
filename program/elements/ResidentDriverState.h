// ResidentDriverState.h -- what the program knows of the resident driver
// that presents a backup as a drive. No such driver exists in this build:
// its state is fixed (no drive letter, sector size 0, no file).
#ifndef TARVELKIT_PROGRAM_ELEMENTS_RESIDENT_DRIVER_STATE_H
#define TARVELKIT_PROGRAM_ELEMENTS_RESIDENT_DRIVER_STATE_H

#include <cstdint>

#include "foundation/StringArray.h"

char residentDriverLetter();
uint32_t residentDriverSectorSize();
// The backup files the driver simulates.
StringArray residentDriverFiles();

#endif
