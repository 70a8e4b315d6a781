// FatSlots.h -- the 32-byte slots of FAT directories: short entries and
// long-name slots, read and built, and the long-name checksum.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_SLOTS_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_SLOTS_H

#include <cstddef>
#include <cstdint>

const size_t kFatSlotSize = 32;
const unsigned kFatUnitsPerSlot = 13;
const unsigned kFatMaxLongSlots = 20;
const unsigned kFatMaxNameUnits = 255;

// Slot fields.
enum FatSlotOffset {
    kSlotName = 0,
    kSlotExtension = 8,
    kSlotAttributes = 11,
    kSlotReserved = 12,
    kSlotCreationTenths = 13,
    kSlotCreationTime = 14,
    kSlotCreationDate = 16,
    kSlotAccessDate = 18,
    kSlotClusterHigh = 20,
    kSlotWriteTime = 22,
    kSlotWriteDate = 24,
    kSlotClusterLow = 26,
    kSlotSize = 28,
    kLongOrder = 0,
    kLongAttributes = 11,
    kLongChecksum = 13,
    kLongCluster = 26
};

enum FatAttribute : uint8_t {
    kFatReadOnly = 0x01,
    kFatHidden = 0x02,
    kFatSystem = 0x04,
    kFatVolumeLabel = 0x08,
    kFatDirectory = 0x10,
    kFatArchive = 0x20,
    kFatLongName = 0x0F   // in the low 6 bits
};

const uint8_t kFatSlotEnd = 0x00;
const uint8_t kFatSlotDeleted = 0xE5;
const uint8_t kFatSlotKanji = 0x05;   // stored for a name that starts with 0xE5
const uint8_t kFatLastLongSlot = 0x40;

// Case flags of a short entry's reserved byte.
const uint8_t kFatLowerCaseBase = 0x08;
const uint8_t kFatLowerCaseExtension = 0x10;

// Rotate the 8-bit sum right by one and add each of the 11 name bytes.
uint8_t lfnChecksum(const unsigned char* name11);

uint32_t fatSlotCluster(const unsigned char* slot);
void setFatSlotCluster(unsigned char* slot, uint32_t cluster);

// The escaped short name of a slot ("NAME.EXT", first byte 0x05 read as
// 0xE5, base and extension in lower case when the case flags say so),
// into output of at least escapedNameSize(12) bytes.
void fatShortSlotName(const unsigned char* slot, char* output, size_t outputSize);

// Splits an 8-bit 8.3 name at its '.' into the 11 blank-padded bytes of a
// slot, upper-cased, a first 0xE5 stored as 0x05.
void fatPackShortName(const char* shortName, unsigned char* name11);

// Builds a short entry: name, attributes, every date and time now (tenths
// 0), cluster and size.
void buildFatShortSlot(unsigned char* slot, const unsigned char* name11, uint8_t attributes,
                       uint32_t cluster, uint32_t size, uint16_t date, uint16_t time);

// Unit index (0-12) of a long-name slot.
uint16_t fatLongSlotUnit(const unsigned char* slot, unsigned index);

// Long-name slots for units; count = ceil(unitCount / 13). Slot i of
// the output (in disk order) holds order count - i, the first with 0x40.
unsigned fatLongSlotCount(size_t unitCount);
void buildFatLongSlot(unsigned char* slot, const uint16_t* units, size_t unitCount,
                      unsigned order, bool last, uint8_t checksum);

// A long name as the driver accepts it: a valid 8.3 name (lower case
// allowed) that is no device name, or 1-255 characters that do not start
// with a blank nor end with a blank or '.', all long-name characters, no
// device name. No name may end with '.', 8.3 ones included.
bool isValidLongName(const char* name);
// 1-255 units, same ends, surrogates paired, units below 256 long-name
// characters.
bool isValidLongNameUtf16(const uint16_t* units, size_t count);

#endif
