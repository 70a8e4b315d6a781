// FatSlotParser.cpp -- FAT directory sectors into entries.
#include "filesystems/fat/FatSlotParser.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/fat/FatTime.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/streams/LittleEndian.h"

// Starts before slot 0 with no pending long name and no label. Because slot keeps counting across
// every parseSector call, one parser must see the directory's sectors in order, from the first.
FatSlotParser::FatSlotParser(uint64_t directoryId_)
    : directoryId(directoryId_), slot(0), pending(false), expected(0), checksum(0),
      nameFirstSlot(0), unitCount(0), label(nullptr), labelSlot(0)
{
}

FatSlotParser::~FatSlotParser()
{
    // Frees the label only if takeLabel has not already handed it out.
    free(label);
}

char* FatSlotParser::takeLabel()
{
    // From here the caller owns the string. A second call answers null unless a later label slot
    // has been met in between.
    char* taken = label;
    label = nullptr;
    return taken;
}

bool FatSlotParser::parseSector(const unsigned char* data, size_t bytes, uint64_t sector,
                                T_FatEntries* entries)
{
    // A trailing part of data shorter than 32 bytes is ignored.
    for (size_t at = 0; at + kFatSlotSize <= bytes; at += kFatSlotSize) {
        const unsigned char* s = data + at;
        // Counted before the end test, so the end-mark slot itself is included in getSlotCount.
        ++slot;
        if (s[0] == kFatSlotEnd)
            return true;
        uint8_t attributes = s[kSlotAttributes];
        // The order of tests matters. A deleted slot is skipped whatever its attributes. Long-name
        // slots, whose low six bits equal 0x0F, must be caught before the label bit 0x08 is looked
        // at, since 0x0F contains that bit.
        if (s[0] == kFatSlotDeleted)
            dropName();
        else if ((attributes & 0x3F) == kFatLongName)
            parseLongSlot(s);
        else if ((attributes & (kFatVolumeLabel | kFatDirectory)) == kFatVolumeLabel)
            parseLabel(s);
        else if ((attributes & kFatVolumeLabel) != 0)
            dropName();   // label and directory at once: not a real entry
        else
            parseShortEntry(s, sector, (uint32_t)at, entries);
    }
    // No end mark in this sector: the caller goes on with the next one, and any pending long name
    // carries over to it.
    return false;
}

void FatSlotParser::parseLongSlot(const unsigned char* s)
{
    uint8_t order = s[kLongOrder];
    bool clean = s[kSlotReserved] == 0 && readLe16(s + kLongCluster) == 0;
    // A slot continues the name when it carries the wanted order and the same checksum. Otherwise
    // a slot with bit 0x40 and an order from 1 to 20 starts a new name, dropping any earlier one.
    // Example: order 0x43 sets expected to 3 and unitCount to 39 until a zero unit shortens it.
    if (pending && expected != 0 && order == expected && s[kLongChecksum] == checksum && clean) {
        // continues the name
    } else if (order >= (kFatLastLongSlot | 1) && order <= (kFatLastLongSlot | kFatMaxLongSlots) &&
               clean) {
        pending = true;
        expected = order & ~kFatLastLongSlot;
        checksum = s[kLongChecksum];
        nameFirstSlot = slot;
        unitCount = (size_t)expected * kFatUnitsPerSlot;
    } else {
        dropName();
        return;
    }
    // index is the slot's place in the name, so order 2 holds units 13 to 25.
    unsigned index = order & ~kFatLastLongSlot;
    bool lastPart = (order & kFatLastLongSlot) != 0;
    size_t base = (size_t)(index - 1) * kFatUnitsPerSlot;
    bool ended = false;
    for (unsigned i = 0; i < kFatUnitsPerSlot; ++i) {
        uint16_t unit = fatLongSlotUnit(s, i);
        if (ended) {
            if (unit != 0xFFFF) {
                dropName();
                return;
            }
        } else if (unit == 0) {
            // A zero unit ends the name and may appear only in the last part, which comes first on
            // disk; the rest of that slot must be 0xFFFF. Example: a zero at unit 4 of order 3
            // gives unitCount 26 + 4 = 30.
            if (!lastPart) {
                dropName();
                return;
            }
            ended = true;
            unitCount = base + i;
        } else {
            units[base + i] = unit;
        }
    }
    // Order 1 brings expected to 0: the name is complete and now waits for its short entry.
    expected = index - 1;
    if (expected == 0 && unitCount == 0)
        dropName();   // a name of no unit at all
}

void FatSlotParser::parseLabel(const unsigned char* s)
{
    dropName();
    char text[12];
    // The label keeps its stored case, and a first byte of 0x05 is read as 0xE5, as in short
    // names.
    memcpy(text, s, 11);
    if ((unsigned char)text[0] == kFatSlotKanji)
        text[0] = (char)kFatSlotDeleted;
    size_t length = 11;
    while (length > 0 && text[length - 1] == ' ')
        --length;
    text[length] = '\0';
    // strlen also catches a zero byte inside the 11 bytes, which would otherwise leave an empty or
    // cut label.
    if (length == 0 || strlen(text) == 0)
        return;
    free(label);
    // A later label slot replaces an earlier one; labelSlot records where the last one lies.
    label = duplicateString(text);
    labelSlot = slot;
}

void FatSlotParser::parseShortEntry(const unsigned char* s, uint64_t sector, uint32_t offset,
                                    T_FatEntries* entries)
{
    uint8_t attributes = s[kSlotAttributes];
    uint32_t cluster = fatSlotCluster(s);
    uint64_t size = readLe32(s + kSlotSize);
    uint64_t time = fatDateTimeToTime(readLe16(s + kSlotWriteDate), readLe16(s + kSlotWriteTime));
    IO_DirEntry::T_FileType type =
        (attributes & kFatDirectory) != 0 ? IO_DirEntry::kFileDirectory : IO_DirEntry::kFileRegular;
    IO_FileRights rights;
    rights.initDos((attributes & kFatReadOnly) != 0, (attributes & kFatHidden) != 0,
                   (attributes & kFatSystem) != 0, (attributes & kFatArchive) != 0);

    size_t nameSize = escapedNameSize(12);
    char* name = (char*)allocMemory(nameSize);
    fatShortSlotName(s, name, nameSize);
    // The '..' entry takes its own cluster as the high part of the key instead of directoryId. The
    // slot number fills the low 32 bits, and an owner above 32 bits loses its upper bits in the
    // shift.
    uint64_t owner = strcmp(name, "..") == 0 ? cluster : directoryId;
    uint64_t key = owner << 32 | slot;

    // The long name is listed only when it is complete and its checksum matches this entry's 11
    // name bytes. It gets flag 1 and its first slot, while the short name gets flag 0 and this
    // slot; both share one key.
    if (pending && expected == 0 && checksum == lfnChecksum(s)) {
        size_t longSize = escapedNameUtf16Size(unitCount);
        char* longName = (char*)allocMemory(longSize);
        escapeNameUtf16(units, unitCount, false, false, longName, longSize);
        entries->add(new FAT_DirEntry(cluster, size, time, type, rights, longName, 1, key, sector,
                                      offset, nameFirstSlot));
        free(longName);
    }
    // Any pending name is dropped here, matched or not, so it can never attach to a later entry.
    pending = false;
    entries->add(
        new FAT_DirEntry(cluster, size, time, type, rights, name, 0, key, sector, offset, slot));
    free(name);
}
