// HiveKey.cpp -- key records, their value lists and their subkey lists.
#include "program/registry/HiveKey.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "imaging/io/IO_File.h"
#include "imaging/streams/LittleEndian.h"
#include "program/registry/HiveFile.h"
#include "program/registry/RegistryValue.h"

namespace {

const uint16_t kKeySignature = 0x6B6E;        // "nk"
const uint16_t kFastLeafSignature = 0x666C;   // "lf"
const uint16_t kHashLeafSignature = 0x686C;   // "lh"
const uint16_t kIndexLeafSignature = 0x696C;  // "li"
const uint16_t kIndexRootSignature = 0x6972;  // "ri"

// Byte offsets of fields inside the fixed 76-byte key record.
const size_t kSubkeyCountField = 20;
const size_t kSubkeyListField = 28;
const size_t kValueCountField = 36;
const size_t kValueListField = 40;
const size_t kNameLengthField = 72;
const size_t kListHeaderBytes = 4;

// Reads count u32 offsets at offset into an owned array, or null.
uint32_t* readOffsets(IO_File* file, uint64_t offset, uint32_t count, uint64_t stride)
{
    // A count of 0 also returns null, so callers cannot tell an empty list from an unreadable one;
    // the size check comes before any allocation.
    if (count == 0 || !fitsInHive(file, offset, count, stride))
        return nullptr;
    size_t bytes = (size_t)(count * stride);
    unsigned char* raw = (unsigned char*)allocMemory(bytes);
    if (!readHiveBytes(file, offset, raw, bytes)) {
        free(raw);
        return nullptr;
    }
    uint32_t* offsets = (uint32_t*)allocMemory(count * sizeof(uint32_t));
    for (uint32_t i = 0; i < count; ++i)
        offsets[i] = readLe32(raw + i * stride);
    free(raw);
    return offsets;
}

}  // namespace

HiveKey::HiveKey(IO_File* file, uint64_t recordOffset, uint64_t binBase, bool* error)
    : file(file), recordOffset(recordOffset), binBase(binBase), values(nullptr),
      subkeys(nullptr), subkeysFilled(0)
{
    *error = true;
    // Zeroed before the read and again on failure, so a key that failed to load reports 0 values
    // and 0 subkeys and its getters return null.
    memset(record, 0, sizeof record);
    if (!readHiveBytes(file, recordOffset, record, sizeof record)
        || readLe16(record) != kKeySignature) {
        memset(record, 0, sizeof record);
        return;
    }
    *error = false;
}

HiveKey::~HiveKey()
{
    free(values);
    free(subkeys);
}

char* HiveKey::getName()
{
    // The name lies right after the fixed record, and its length is the 16-bit field at offset 72.
    return readHiveName(file, recordOffset + kRecordSize, readLe16(record + kNameLengthField));
}

uint32_t HiveKey::getValueCount() const
{
    return readLe32(record + kValueCountField);
}

uint32_t HiveKey::getSubkeyCount() const
{
    return readLe32(record + kSubkeyCountField);
}

bool HiveKey::loadValueList()
{
    if (values != nullptr)
        return true;
    // The stored list offset names a cell; hiveRecordOffset adds the bin base and skips the 4-byte
    // cell size.
    uint64_t list = hiveRecordOffset(binBase, readLe32(record + kValueListField));
    // A key with no values leaves values null, so every later call tries again and returns false.
    values = readOffsets(file, list, getValueCount(), 4);
    return values != nullptr;
}

RegistryValue* HiveKey::getValue(uint32_t index)
{
    if (!loadValueList() || index >= getValueCount())
        return nullptr;
    RegistryValue* value = new RegistryValue;
    bool error = true;
    // Each call reads a new value from its cell, so two calls with one index give two separate
    // objects.
    value->read(file, hiveRecordOffset(binBase, values[index]), binBase, &error);
    if (error) {
        delete value;
        return nullptr;
    }
    return value;
}

RegistryValue* HiveKey::findValue(const char* name)
{
    uint32_t count = loadValueList() ? getValueCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        RegistryValue* value = getValue(i);
        if (value == nullptr)
            continue;
        // The value's name follows its fixed record, with its 16-bit length at offset 2 of that
        // record.
        if (nameEquals(value->recordOffset + RegistryValue::kRecordSize,
                       readLe16(value->record + 2), name))
            return value;
        // Values that do not match are deleted at once; the first match is returned, so later
        // values with the same name are never reached.
        delete value;
    }
    return nullptr;
}

bool HiveKey::loadSubkeyList()
{
    if (subkeys != nullptr)
        return true;
    uint32_t count = getSubkeyCount();
    // Every entry takes at least 4 bytes of the file: a larger count is
    // damage, and would size the array from a field nobody checked.
    if (count == 0 || !fitsInHive(file, 0, count, 4))
        return false;
    subkeys = (uint32_t*)allocMemory(count * sizeof(uint32_t));
    subkeysFilled = 0;
    // The walk must fill exactly count entries: an "ri" whose leaves add up to fewer is refused as
    // well.
    if (!readSubkeyCell(readLe32(record + kSubkeyListField), false) || subkeysFilled != count) {
        // On failure the array is freed and reset to null, so a partly filled list is never used
        // and the next call starts over.
        free(subkeys);
        subkeys = nullptr;
        return false;
    }
    return true;
}

// An index root ("ri") lists index leaves ("li") whose counts add up to the
// key's subkey count; the running total is checked before each leaf is
// copied, so a damaged leaf never writes past the array sized by that
// count. Leaves are one level deep: a nested "ri" is refused, so the walk
// cannot loop.
bool HiveKey::readSubkeyCell(uint32_t storedOffset, bool nested)
{
    uint64_t cell = hiveRecordOffset(binBase, storedOffset);
    unsigned char header[kListHeaderBytes];
    if (!readHiveBytes(file, cell, header, sizeof header))
        return false;
    uint16_t signature = readLe16(header);
    uint32_t entries = readLe16(header + 2);
    uint32_t count = getSubkeyCount();
    uint64_t stride = 4;
    switch (signature) {
    case kFastLeafSignature:
    case kHashLeafSignature:
        // A fast or hash leaf must be the only list and hold every subkey.
        if (nested || entries != count)
            return false;
        stride = 8;   // offset, then a hash that is not used
        break;
    case kIndexLeafSignature:
        // Inside an "ri" a leaf may hold only what is left: with count 10 and 7 already filled, a
        // leaf of 4 is refused. subkeysFilled never exceeds count, so the subtraction cannot wrap.
        // A leaf on its own must hold all entries.
        if (nested ? entries > count - subkeysFilled : entries != count)
            return false;
        break;
    case kIndexRootSignature: {
        if (nested)
            return false;
        uint32_t* leaves = readOffsets(file, cell + kListHeaderBytes, entries, 4);
        if (leaves == nullptr)
            return false;
        bool good = true;
        // The loop stops at the first leaf that fails, and the whole root fails with it.
        for (uint32_t i = 0; good && i < entries; ++i)
            good = readSubkeyCell(leaves[i], true);
        free(leaves);
        return good;
    }
    default:
        return false;
    }
    // An empty leaf adds nothing; it must not reach readOffsets, which returns null for a count of
    // 0 and would fail the walk.
    if (entries == 0)
        return true;
    uint32_t* offsets = readOffsets(file, cell + kListHeaderBytes, entries, stride);
    if (offsets == nullptr)
        return false;
    // The space check above keeps subkeysFilled + entries within count, so the copy stays inside
    // the array.
    memcpy(subkeys + subkeysFilled, offsets, entries * sizeof(uint32_t));
    subkeysFilled += entries;
    free(offsets);
    return true;
}

HiveKey* HiveKey::getSubkey(uint32_t index)
{
    if (!loadSubkeyList() || index >= getSubkeyCount())
        return nullptr;
    bool error = true;
    HiveKey* key = new HiveKey(file, hiveRecordOffset(binBase, subkeys[index]), binBase, &error);
    if (error) {
        delete key;
        return nullptr;
    }
    return key;
}

HiveKey* HiveKey::findSubkey(const char* name)
{
    uint32_t count = loadSubkeyList() ? getSubkeyCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        HiveKey* key = getSubkey(i);
        if (key == nullptr)
            continue;
        // Names are compared byte for byte, case included; the first match is returned and the
        // keys that do not match are deleted.
        if (nameEquals(key->recordOffset + kRecordSize, readLe16(key->record + kNameLengthField),
                       name))
            return key;
        delete key;
    }
    return nullptr;
}

bool HiveKey::nameEquals(uint64_t nameOffset, uint32_t length, const char* name)
{
    // The lengths are compared first, so a name of a different length is never read; two empty
    // names match without a read.
    if (strlen(name) != length)
        return false;
    if (length == 0)
        return true;
    char* stored = (char*)allocMemory(length);
    bool equal = readHiveBytes(file, nameOffset, stored, length) && memcmp(stored, name, length) == 0;
    free(stored);
    return equal;
}
