// FatSlots.cpp -- FAT directory slots.
#include "filesystems/fat/FatSlots.h"

#include <cstring>

#include "foundation/EscapedName.h"
#include "imaging/io/ShortName.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// Where the 13 units of a long-name slot lie.
const int kUnitOffsets[kFatUnitsPerSlot] = { 1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30 };

unsigned char upperAscii(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? (unsigned char)(c - 'a' + 'A') : c;
}

// Only A-Z are lowered, as the systems that set the case flags do for
// ASCII names; other bytes stay as stored.
char caseAscii(unsigned char c, bool lower)
{
    return (char)(lower && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

}  // namespace

uint8_t lfnChecksum(const unsigned char* name11)
{
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = (uint8_t)(((sum & 1) << 7) + (sum >> 1) + name11[i]);
    return sum;
}

uint32_t fatSlotCluster(const unsigned char* slot)
{
    return (uint32_t)readLe16(slot + kSlotClusterHigh) << 16 | readLe16(slot + kSlotClusterLow);
}

void setFatSlotCluster(unsigned char* slot, uint32_t cluster)
{
    writeLe16(slot + kSlotClusterHigh, (uint16_t)(cluster >> 16));
    writeLe16(slot + kSlotClusterLow, (uint16_t)cluster);
}

void fatShortSlotName(const unsigned char* slot, char* output, size_t outputSize)
{
    // A name stored in lower case without a long name keeps its case in
    // two bits of the reserved byte: shown as the system that wrote it
    // shows it, so that it is listed and copied under that spelling.
    bool lowerBase = (slot[kSlotReserved] & kFatLowerCaseBase) != 0;
    bool lowerExtension = (slot[kSlotReserved] & kFatLowerCaseExtension) != 0;
    char text[13];
    size_t length = 0;
    for (int i = 0; i < 8 && slot[i] != ' '; ++i)
        text[length++] = caseAscii(slot[i], lowerBase);
    if (length > 0 && (unsigned char)slot[0] == kFatSlotKanji)
        text[0] = (char)kFatSlotDeleted;
    if (slot[kSlotExtension] != ' ') {
        text[length++] = '.';
        for (int i = 8; i < 11 && slot[i] != ' '; ++i)
            text[length++] = caseAscii(slot[i], lowerExtension);
    }
    text[length] = '\0';
    // A zero byte inside the name would cut it: it is shown as far as it
    // goes, which is what the disk says.
    escapeName(text, false, false, output, outputSize);
}

void fatPackShortName(const char* shortName, unsigned char* name11)
{
    memset(name11, ' ', 11);
    const char* dot = strchr(shortName, '.');
    if (strcmp(shortName, ".") == 0 || strcmp(shortName, "..") == 0)
        dot = nullptr;
    size_t baseLength = dot != nullptr ? (size_t)(dot - shortName) : strlen(shortName);
    for (size_t i = 0; i < baseLength && i < 8; ++i)
        name11[i] = upperAscii((unsigned char)shortName[i]);
    if (dot != nullptr)
        for (size_t i = 0; i < 3 && dot[1 + i] != '\0'; ++i)
            name11[8 + i] = upperAscii((unsigned char)dot[1 + i]);
    if (name11[0] == kFatSlotDeleted)
        name11[0] = kFatSlotKanji;
}

void buildFatShortSlot(unsigned char* slot, const unsigned char* name11, uint8_t attributes,
                       uint32_t cluster, uint32_t size, uint16_t date, uint16_t time)
{
    memset(slot, 0, kFatSlotSize);
    memcpy(slot, name11, 11);
    slot[kSlotAttributes] = attributes;
    writeLe16(slot + kSlotCreationTime, time);
    writeLe16(slot + kSlotCreationDate, date);
    writeLe16(slot + kSlotAccessDate, date);
    writeLe16(slot + kSlotWriteTime, time);
    writeLe16(slot + kSlotWriteDate, date);
    setFatSlotCluster(slot, cluster);
    writeLe32(slot + kSlotSize, size);
}

unsigned fatLongSlotCount(size_t unitCount)
{
    return (unsigned)((unitCount + kFatUnitsPerSlot - 1) / kFatUnitsPerSlot);
}

void buildFatLongSlot(unsigned char* slot, const uint16_t* units, size_t unitCount,
                      unsigned order, bool last, uint8_t checksum)
{
    memset(slot, 0, kFatSlotSize);
    slot[kLongOrder] = (uint8_t)(order | (last ? kFatLastLongSlot : 0));
    slot[kLongAttributes] = kFatLongName;
    slot[kLongChecksum] = checksum;
    size_t base = (size_t)(order - 1) * kFatUnitsPerSlot;
    for (unsigned i = 0; i < kFatUnitsPerSlot; ++i) {
        size_t at = base + i;
        uint16_t unit = at < unitCount ? units[at] : at == unitCount ? 0 : 0xFFFF;
        writeLe16(slot + kUnitOffsets[i], unit);
    }
}

bool isValidLongName(const char* name)
{
    if (name == nullptr || isReservedDeviceName(name))
        return false;
    size_t length = strlen(name);
    // A trailing '.' would vanish from the stored 8.3 name ("DOT." is kept
    // as "DOT"), so the name could never be found again; "." and ".."
    // belong to the directory itself.
    if (length > 0 && name[length - 1] == '.')
        return false;
    if (isValidShortName(name, true))
        return true;
    if (length == 0 || length > kFatMaxNameUnits || name[0] == ' ' || name[length - 1] == ' ' ||
        name[length - 1] == '.')
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!isLongNameChar((unsigned char)name[i]))
            return false;
    return true;
}

bool isValidLongNameUtf16(const uint16_t* units, size_t count)
{
    if (count == 0 || count > kFatMaxNameUnits || units[0] == ' ' || units[count - 1] == ' ' ||
        units[count - 1] == '.')
        return false;
    for (size_t i = 0; i < count; ++i) {
        uint16_t u = units[i];
        if (u < 256) {
            if (!isLongNameChar((unsigned char)u))
                return false;
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

uint16_t fatLongSlotUnit(const unsigned char* slot, unsigned index)
{
    return readLe16(slot + kUnitOffsets[index]);
}
