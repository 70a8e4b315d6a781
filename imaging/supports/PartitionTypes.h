// PartitionTypes.h -- names of MBR partition type bytes and the families
// of type bytes that count as FAT, NTFS, ext2 or extended.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PARTITION_TYPES_H
#define TARVELKIT_IMAGING_SUPPORTS_PARTITION_TYPES_H

#include <cstdint>

// Longest name of a type byte, without the NUL.
const unsigned kPartitionTypeNameLength = 20;

// Returns the name of a type byte in the current language, as an owned
// text (kPartitionTypeNameLength + 1 bytes) that the caller frees.
char* partitionTypeName(uint8_t type);

bool isFatPartitionType(uint8_t type);
bool isVisibleFatPartitionType(uint8_t type);   // FAT without the hidden forms
bool isNtfsPartitionType(uint8_t type);
bool isExt2PartitionType(uint8_t type);
bool isExtendedPartitionType(uint8_t type);     // DOS, Win95 and Linux forms
bool isDosExtendedPartitionType(uint8_t type);

#endif
