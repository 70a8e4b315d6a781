// FatSlotParser.h -- reads the slots of a FAT directory, sector after
// sector, into entry objects: long names gathered across slots and sector
// boundaries, checked against the short entry they precede.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_SLOT_PARSER_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_SLOT_PARSER_H

#include <cstddef>
#include <cstdint>

#include "filesystems/fat/FAT_DirEntry.h"
#include "filesystems/fat/FatSlots.h"
#include "foundation/DeleteArray.h"

typedef DeleteArray<FAT_DirEntry> T_FatEntries;

// One parser per reading of a directory. States of the long name: none
// pending; pending, waiting for order expected (the slots come last part
// first); complete (order 1 seen), waiting for its short entry. Any slot
// that breaks the sequence drops the pending name; a short entry whose
// checksum differs from the name's is listed alone.
class FatSlotParser
{
public:
    // directoryId: the directory's identifier, for the keys.
    explicit FatSlotParser(uint64_t directoryId);
    ~FatSlotParser();
    FatSlotParser(const FatSlotParser&) = delete;
    FatSlotParser& operator=(const FatSlotParser&) = delete;

    // Parses one sector (absolute number sector, bytes a multiple of 32),
    // appending to entries. Answers true when the end mark (first byte 0)
    // was met: the directory ends there.
    bool parseSector(const unsigned char* data, size_t bytes, uint64_t sector,
                     T_FatEntries* entries);

    uint32_t getSlotCount() const { return slot; }
    // The volume label found (owned by the parser until taken), its slot.
    char* takeLabel();
    uint32_t getLabelSlot() const { return labelSlot; }

private:
    void dropName() { pending = false; }
    void parseLongSlot(const unsigned char* data);
    void parseLabel(const unsigned char* data);
    void parseShortEntry(const unsigned char* data, uint64_t sector, uint32_t offset,
                         T_FatEntries* entries);

    uint64_t directoryId;
    uint32_t slot;          // slots seen, the current one included
    bool pending;
    unsigned expected;      // next order wanted; 0 once the name is complete
    uint8_t checksum;
    uint32_t nameFirstSlot;
    size_t unitCount;
    uint16_t units[kFatMaxLongSlots * kFatUnitsPerSlot];
    char* label;
    uint32_t labelSlot;
};

#endif
