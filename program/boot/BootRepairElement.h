// BootRepairElement.h -- the steps that the repairs through a filesystem
// driver share: the element chosen with its driver and checked, its boot
// sector read, the driver written back.
#ifndef TARVELKIT_PROGRAM_BOOT_BOOT_REPAIR_ELEMENT_H
#define TARVELKIT_PROGRAM_BOOT_BOOT_REPAIR_ELEMENT_H

class Driver;

// Chooses an element and starts its filesystem driver (fullSupport asks for
// a driver that understands the whole volume). No driver ends the run with
// status 1; with fatOrNtfs, a driver of another kind ends it with an error;
// so does an element in use elsewhere. byOptions tells that the options
// chose the element. Returns the driver with one use for the caller.
Driver* chooseRepairElement(const char* title, const char* help, bool fullSupport,
                            bool fatOrNtfs, bool* byOptions);

// The driver's boot sector, owned (free()); a failure releases the driver
// and ends the run.
unsigned char* readRepairBootSector(Driver* driver);

// Writes back what the driver keeps; a failure ends the run with the
// driver's error.
void flushRepairedDriver(Driver* driver);

#endif
