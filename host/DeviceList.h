// DeviceList.h -- the host's mountable devices: those named in fstab (also
// by LABEL= or UUID= through the blkid cache) and in the automounter's
// maps, and, where fuse exists, the partitions and unpartitioned disks of
// the machine. Built once per run.
#ifndef TARVELKIT_HOST_DEVICE_LIST_H
#define TARVELKIT_HOST_DEVICE_LIST_H

#include <cstddef>

// Builds the list on the first call; returns its size.
size_t listDevices();

// Entry index of the list (owned by the list), null past its end or before
// listDevices built it.
const char* deviceName(size_t index);

// Empties the list; the next listDevices builds it again. Called at
// start-up and at exit.
void clearDeviceList();

// True where the list is the system's drive letters (Windows) rather than
// the devices its tables name.
bool deviceListHoldsDriveLetters();

#endif
