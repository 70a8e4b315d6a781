// ImageDisk.h -- hard disks over image files for the tests: a disk opened
// on an image's descriptor with a disk number outside the machine's list,
// and the partitions of a table written as text for comparisons.
#ifndef TARVELKIT_TESTS_SUPPORT_IMAGE_DISK_H
#define TARVELKIT_TESTS_SUPPORT_IMAGE_DISK_H

#include <cstdint>
#include <string>

#include "imaging/supports/Disque.h"

class Disque_Etendu;

// The geometry of a disk of count sectors of sectorSize bytes with 255
// heads and 63 sectors per track, reached by sector number.
Disque::T_Geometry imageGeometry(uint64_t count, uint16_t sectorSize = 512);

// A disk over the image (opened read-write; the disk closes it), of count
// sectors (0: the image's size); null when the image cannot be opened.
// Give it back with release(0).
Disque_Etendu* openImageDisk(const std::string& path, uint8_t diskNumber, uint64_t count = 0);

// "number main.extended first+count type;" for each partition, in order
// (type in hexadecimal, 0 for GPT partitions).
std::string describePartitions(const Disque::T_PartitionList& partitions);
std::string describeSectors(const Disque::T_SectorList& sectors);

// The python3 crafting script of the partition-table tests, run on image:
// its exit status.
int craftImage(const std::string& command, const std::string& image);

#endif
