// RawFileRules.h -- the numbers of a raw image file: the size and media
// bytes of a new one made for a saved element, and what an existing one is
// (a disk or a drive image, and its geometry) from its first bytes.
#ifndef TARVELKIT_IMAGING_SUPPORTS_RAW_FILE_RULES_H
#define TARVELKIT_IMAGING_SUPPORTS_RAW_FILE_RULES_H

#include <cstddef>
#include <cstdint>

#include "imaging/backup/EnTete.h"

// A new raw file for the saved element of a header.
struct T_NewRawFile
{
    uint64_t elementSectors;   // the element's sector count
    uint64_t fileSectors;      // what the file holds: fewer for the boot
                               // area, MBR and first-sector backups
    uint8_t partitionType;
    uint8_t mediaDescriptor;
    uint8_t biosDriveNumber;
    bool diskImage;            // a disk (with its partitions), else a drive
};

void newRawFileShape(const EnTete::T_Header& header, T_NewRawFile* shape);

// An existing raw file as its content shows it.
struct T_RawImage
{
    bool diskImage;
    uint16_t sectorSize;
    uint64_t sectorCount;      // whole sectors of the file
    uint32_t sectorsPerTrack;
    uint32_t heads;
    uint64_t cylinders;
    uint32_t hiddenSectors;    // the first sector of a drive on its disk
    uint8_t mediaDescriptor;
    uint8_t biosDriveNumber;
    uint8_t partitionType;
};

// How many 512-byte sectors from the start of a file of fileSize bytes
// the filesystem kinds want to see: at least 1, at most the file's.
size_t rawImageExaminedSectors(uint64_t fileSize);

// Decides from the examined bytes (byteCount, a whole number of 512-byte
// sectors, at least one) and the file's size (a non-zero multiple of 512)
// what the file is; the options' geometry settings apply last.
void examineRawImage(const uint8_t* bytes, size_t byteCount, uint64_t fileSize, T_RawImage* image);

#endif
