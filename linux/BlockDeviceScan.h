// BlockDeviceScan.h -- finds the floppies, the hard disks or the mountable
// devices of the machine under the device directories.
#ifndef TARVELKIT_LINUX_BLOCK_DEVICE_SCAN_H
#define TARVELKIT_LINUX_BLOCK_DEVICE_SCAN_H

#include "linux/BlockDeviceRules.h"

class StringArray;

// Adds to list the device paths of a kind of scan (kScanFloppies,
// kScanDisks, kScanMountable). Floppies and disks keep the order of their
// numbering; mountable devices come in discovery order, after what the
// list held, and a disk is one of them only when none of its partitions
// is. For disks and mountable devices, every entry of the list (also one
// it held before) that does not open and answer the geometry request is
// dropped.
void scanBlockDevices(int kind, StringArray& list);

#endif
