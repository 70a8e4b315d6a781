// BadSectorsReset.h -- action 11: forgets every bad sector a filesystem
// records, for an element copied from a damaged disk onto a sound one.
#ifndef TARVELKIT_PROGRAM_BOOT_BAD_SECTORS_RESET_H
#define TARVELKIT_PROGRAM_BOOT_BAD_SECTORS_RESET_H

// The action: returns after the reset was written back; a failure or a
// refusal ends the run.
void resetBadSectors();

#endif
