// DiskLists.h -- the numbered hard disks and floppy drives of the machine,
// found once per run; the disk and floppy supports open them by number.
#ifndef TARVELKIT_HOST_DISK_LISTS_H
#define TARVELKIT_HOST_DISK_LISTS_H

#include <cstdint>

// Empties both lists and registers their clean-up at exit. Called once at
// start-up.
void initDiskLists();

// The number of disks (floppies); the first call scans, later calls give
// the same answer. More than 255 devices count as 255.
uint8_t diskCount();
uint8_t floppyCount();

// The device path of disk (floppy) n, counted from 0, or null when n is
// not below the count. Owned by the list, valid for the run.
const char* diskDeviceName(uint8_t n);
const char* floppyDeviceName(uint8_t n);

#endif
