// BootPartitionChange.h -- action 14: marks one primary partition of an
// MBR disk as the boot partition, in sector 0 of the disk.
#ifndef TARVELKIT_PROGRAM_BOOT_BOOT_PARTITION_CHANGE_H
#define TARVELKIT_PROGRAM_BOOT_BOOT_PARTITION_CHANGE_H

#include <cstdint>

// The state text of the four status bytes of an MBR sector: the numbers of
// the entries marked bootable, or the text that there is none. Owned.
char* bootPartitionStateText(const uint8_t* mbr);

// Sets the status byte of entry number (1-4) to 0x80 and the other three
// to 0; no other byte changes.
void markBootPartition(uint8_t* mbr, uint32_t number);

// The action: returns once sector 0 was written; every failure or cancel
// ends the run.
void changeBootPartition();

#endif
