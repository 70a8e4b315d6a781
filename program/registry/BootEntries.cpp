// BootEntries.cpp -- boot entries, their names and their device elements.
#include "program/registry/BootEntries.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/FormatAllocated.h"
#include "imaging/streams/LittleEndian.h"
#include "program/base/ProgramMessages.h"
#include "program/registry/HiveFile.h"
#include "program/registry/HiveKey.h"

namespace {

// The device elements, in the order that decides an entry's kind.
const struct {
    // Finds the boot entries of a boot configuration hive, and reads or rewrites the partition
    // identification inside their device elements. readBootEntries walks every subkey of Objects
    // and checks its Elements subkey for the device element keys in table order. It keeps each
    // binary Element value whose data passes findIdentificationBlock, together with that block's
    // offset. The first element kept sets the entry's kind. The entry's name comes from the
    // description element, else from the description type, else from a text built from the kind.
    // readBlockIdentification and writeBlockIdentification convert between a block and a
    // PartitionIdentification, and BootEntry::currentIdentification and write apply them to every
    // kept element.
    const char* key;
    ProgramMessage kind;
} kDeviceElements[] = {
    { "11000001", msgBootKindEnvironment },
    { "11000043", msgBootKindStatusLog },
    { "21000001", msgBootKindSystem },
    { "21000022", msgBootKindApplication },
    { "31000003", msgBootKindRamDisk },
};
// The number of table rows; it bounds the element loop and bootEntryKindText.
const size_t kDeviceElementCount = sizeof kDeviceElements / sizeof kDeviceElements[0];

// The "Type" of an object's description, masked, and the name it gives.
const uint32_t kTypeMask = 0xF00FFFFF;
// Looked up with the Type DWORD after masking: a stored 0x10200003 becomes 0x10000003 and gives
// msgBootNameLoader.
const struct {
    uint32_t type;
    ProgramMessage name;
} kTypeNames[] = {
    { 0x10000001, msgBootNameEfiManager },
    { 0x10000002, msgBootNameManager },
    { 0x10000003, msgBootNameLoader },
    { 0x10000004, msgBootNameResume },
    { 0x10000005, msgBootNameMemoryTest },
    { 0x10000006, msgBootNameNtLoader },
    { 0x10000008, msgBootNameBootSector },
};

const char kObjectsKey[] = "Objects";
const char kElementsKey[] = "Elements";
const char kElementValue[] = "Element";
const char kDescriptionKey[] = "Description";
const char kTypeValue[] = "Type";
// The subkey of Elements whose Element value holds the object's description text.
const char kDescriptionElement[] = "12000004";

// Device types of an element.
const uint32_t kDevicePartition = 6;
// Device types read at offset 16 of an element, and at the matching field of its inner records;
// only these three are followed.
const uint32_t kDeviceInner = 0;
const uint32_t kDeviceFile = 8;
// The shortest element data that findIdentificationBlock examines.
const uint32_t kSmallestElement = 88;

// A u32 of the data; false when it does not lie inside.
bool field(const uint8_t* data, uint64_t length, uint64_t offset, uint64_t* value)
{
    // offset is tested first so that length - offset cannot wrap. With length 100 and offset 98
    // the call fails, because only 2 bytes remain.
    if (offset > length || length - offset < 4)
        return false;
    *value = readLe32(data + offset);
    return true;
}

// The inner offset of the block within the inner device record at record,
// with available bytes; -1 when it names no partition.
long innerDevice(const uint8_t* data, uint64_t length, uint64_t record, uint64_t available)
{
    // kind selects the record's layout. Both layouts check a count c against the available bytes,
    // check the device type, and require a size of exactly 72 before the block offset is returned.
    uint64_t kind = 0, c = 0, device = 0, size = 0;
    if (!field(data, length, record, &kind))
        return -1;
    // For kind 3 the fields sit at +28, +36 and +44, and the block starts 52 bytes into the
    // record. For kind 5 they sit at +8, +16 and +24, and the block starts at 32.
    if (kind == 3) {
        if (field(data, length, record + 28, &c) && available >= c + 24 && c > 83
            && field(data, length, record + 36, &device) && device == kDevicePartition
            && field(data, length, record + 44, &size) && size == 72)
            return 52;
    } else if (kind == 5) {
        if (field(data, length, record + 8, &c) && available >= c + 4 && c > 83
            && field(data, length, record + 16, &device) && device == kDevicePartition
            && field(data, length, record + 24, &size) && size == 72)
            return 32;
    }
    return -1;
}

// The name of an object from its description element: its UTF-16 text, up
// to the first zero unit, escaped. Owned, or null.
char* descriptionName(HiveKey* elements)
{
    // The key is deleted once its value is found, and the value is released at the end.
    HiveKey* key = elements->findSubkey(kDescriptionElement);
    RegistryValue* value = key != nullptr ? key->findValue(kElementValue) : nullptr;
    delete key;
    char* name = nullptr;
    uint32_t length = value != nullptr ? value->getDataLength() : 0;
    if (value != nullptr && value->getType() == RegistryValue::kTypeText && length > 3
        && length % 2 == 0) {
        uint8_t* data = value->readData();
        if (data != nullptr) {
            // The last UTF-16 unit is left out, and copying also stops at a zero unit; a 12-byte
            // value gives at most 5 units.
            size_t units = length / 2 - 1;
            uint16_t* text = (uint16_t*)allocMemory(units * sizeof(uint16_t) + 1);
            size_t count = 0;
            while (count < units && readLe16(data + 2 * count) != 0) {
                text[count] = readLe16(data + 2 * count);
                ++count;
            }
            // An empty text gives null, so readBootEntries falls back to the type name.
            if (count > 0) {
                size_t size = escapedNameUtf16Size(count);
                name = (char*)allocMemory(size);
                escapeNameUtf16(text, count, true, false, name, size);
            }
            free(text);
            free(data);
        }
    }
    delete value;
    return name;
}

// The name that the object's description type gives, or null.
const char* typeName(HiveKey* object)
{
    HiveKey* description = object->findSubkey(kDescriptionKey);
    RegistryValue* value = description != nullptr ? description->findValue(kTypeValue) : nullptr;
    delete description;
    const char* name = nullptr;
    // Only a 4-byte DWORD is used; any other type or size gives null.
    if (value != nullptr && value->getType() == RegistryValue::kTypeDword
        && value->getDataLength() == 4) {
        uint8_t* data = value->readData();
        if (data != nullptr) {
            uint32_t type = readLe32(data) & kTypeMask;
            // The result points at message text and is not owned, so readBootEntries copies it.
            for (const auto& entry : kTypeNames)
                if (entry.type == type)
                    name = messageText(entry.name);
            free(data);
        }
    }
    delete value;
    return name;
}

// Bytes of the MBR block that must be zero.
bool mbrZeros(const uint8_t* block)
{
    // Bytes 8 to 15 and from 28 on are outside the MBR fields that readBlockIdentification copies
    // (offset 0-7, style 20-23, signature 24-27). Bytes 16 to 19 are not checked.
    for (size_t i = 8; i < 16; ++i)
        if (block[i] != 0)
            return false;
    for (size_t i = 28; i < kBootBlockBytes; ++i)
        if (block[i] != 0)
            return false;
    return true;
}

// Reads an element's data and the identification at its block; false when
// either cannot be read.
bool elementIdentification(RegistryValue* element, uint32_t block, PartitionIdentification* id)
{
    uint8_t* data = element->readData();
    // The block and its full length must lie inside the data, and the data read is freed either
    // way.
    bool found = data != nullptr && (uint64_t)block + kBootBlockBytes <= element->getDataLength()
                 && readBlockIdentification(data + block, id);
    free(data);
    return found;
}

}  // namespace

long findIdentificationBlock(const uint8_t* data, uint32_t length)
{
    uint64_t type = 0, size = 0;
    // Element data is rejected unless it has at least kSmallestElement bytes, a size at offset 24
    // above 71, and a length that covers size + 16. The device type at offset 16 then picks the
    // layout.
    if (length < kSmallestElement || !field(data, length, 16, &type)
        || !field(data, length, 24, &size) || length < size + 16 || size <= 71)
        return -1;
    long block = -1;
    // A direct partition device needs a size of exactly 72, and its block sits at 32: 88 bytes
    // with type 6 and size 72 give block 32.
    if (type == kDevicePartition) {
        if (size == 72)
            block = 32;
    } else if (type == kDeviceInner) {
        // The inner record starts at 32 with size - 16 bytes available; a kind-5 record there
        // gives block 32 + 32 = 64.
        long inner = innerDevice(data, length, 32, size - 16);
        if (inner >= 0)
            block = 32 + inner;
    } else if (type == kDeviceFile) {
        uint64_t q = 0, r = 0, w = 0;
        // A file device holds an offset q at 40. The inner record starts at q + 72, after bounds
        // checks on q, r and w against size.
        if (field(data, length, 40, &q) && size >= q + 112 && q > 27
            && field(data, length, q + 24, &r) && size >= q + r && r > 115
            && field(data, length, q + 64, &w) && size >= q + w + 40 && w > 75) {
            long inner = innerDevice(data, length, q + 72, size - 56 - q);
            if (inner >= 0)
                block = (long)(q + 72) + inner;
        }
    }
    // Whatever the layout, the whole block must fit inside the data, so callers can read
    // kBootBlockBytes from the returned offset.
    if (block < 0 || (uint64_t)block + kBootBlockBytes > length)
        return -1;
    return block;
}

bool readBlockIdentification(const uint8_t* block, PartitionIdentification* id)
{
    // id is zeroed first so that unused bytes compare equal in currentIdentification; when the
    // result is false it stays zeroed.
    memset(id->bytes, 0, sizeof id->bytes);
    uint32_t style = readLe32(block + 20);
    // Style 1 with the unused bytes zero counts as MBR: bytes[1..4] take the signature and
    // bytes[5..12] the offset, as stored.
    if (style == 1 && mbrZeros(block)) {
        id->bytes[0] = PartitionIdentification::kStyleMbr;
        memcpy(id->bytes + 1, block + 24, 4);   // disk signature
        memcpy(id->bytes + 5, block, 8);        // byte offset
        return true;
    }
    // Style 0 counts as GPT, with no zero check: the prefix goes at bytes[1], the partition GUID
    // at bytes[9] and the disk GUID at bytes[25]. Any other style is not recognised.
    if (style == 0) {
        id->bytes[0] = PartitionIdentification::kStyleGpt;
        memcpy(id->bytes + 1, kGptValuePrefix, kGptValuePrefixLength);
        memcpy(id->bytes + 9, block, 16);
        memcpy(id->bytes + 25, block + 24, 16);
        return true;
    }
    return false;
}

void writeBlockIdentification(uint8_t* block, const PartitionIdentification& id)
{
    // Bytes 16 to 19 are kept across the rewrite. Every other byte of the block is zeroed, so
    // fields from the old style do not linger.
    uint8_t kept[4];
    memcpy(kept, block + 16, 4);
    memset(block, 0, kBootBlockBytes);
    memcpy(block + 16, kept, 4);
    // Uses the same offsets and style codes that readBlockIdentification reads.
    if (id.isGpt()) {
        memcpy(block, id.partitionGuid(), 16);
        writeLe32(block + 20, 0);
        memcpy(block + 24, id.diskGuid(), 16);
    } else {
        writeLe64(block, id.byteOffset());
        writeLe32(block + 20, 1);
        writeLe32(block + 24, id.diskSignature());
    }
}

BootEntry::~BootEntry()
{
    // name is heap text from descriptionName, duplicateString or formatAllocated.
    free(name);
}

bool BootEntry::currentIdentification(PartitionIdentification* id)
{
    // The entry's identification is that of its first element, but only when every other element's
    // block holds the same bytes. Otherwise id is zeroed and false is returned, as it is for an
    // entry with no elements.
    bool agree = elements.getSize() > 0 && elementIdentification(elements[0], blocks[0], id);
    for (size_t i = 1; agree && i < elements.getSize(); ++i) {
        PartitionIdentification other;
        agree = elementIdentification(elements[i], blocks[i], &other)
                && memcmp(other.bytes, id->bytes, sizeof other.bytes) == 0;
    }
    if (!agree)
        memset(id->bytes, 0, sizeof id->bytes);
    return agree;
}

bool BootEntry::write(const PartitionIdentification& id)
{
    bool all = true;
    // Each element is read, patched at its block and written back on its own. A failure is noted
    // and the loop goes on, so a false result can leave other elements already changed.
    for (size_t i = 0; i < elements.getSize(); ++i) {
        RegistryValue* element = elements[i];
        uint8_t* data = element->readData();
        if (data == nullptr || (uint64_t)blocks[i] + kBootBlockBytes > element->getDataLength()) {
            free(data);
            all = false;
            continue;
        }
        writeBlockIdentification(data + blocks[i], id);
        if (!element->writeData(data))
            all = false;
        free(data);
    }
    return all;
}

const char* bootEntryKindText(int kind)
{
    // A kind outside the table gives an empty text.
    if (kind < 0 || (size_t)kind >= kDeviceElementCount)
        return "";
    return messageText(kDeviceElements[kind].kind);
}

bool readBootEntries(HiveFile* hive, DeleteArray<BootEntry>* entries, bool* unreadable)
{
    *unreadable = false;
    HiveKey* objects = hive->openKey(kObjectsKey);
    if (objects == nullptr)
        return false;
    // A subkey list that fails to load counts as zero objects, and the call still returns true
    // with no entries.
    uint32_t count = objects->loadSubkeyList() ? objects->getSubkeyCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        HiveKey* object = objects->getSubkey(i);
        HiveKey* elements = object != nullptr ? object->findSubkey(kElementsKey) : nullptr;
        // Objects without Elements are skipped and reported through unreadable.
        if (elements == nullptr) {
            *unreadable = true;
            delete object;
            continue;
        }
        BootEntry* entry = new BootEntry;
        for (size_t k = 0; k < kDeviceElementCount; ++k) {
            HiveKey* key = elements->findSubkey(kDeviceElements[k].key);
            RegistryValue* value = key != nullptr ? key->findValue(kElementValue) : nullptr;
            delete key;
            // Only binary values are read. Each value is either kept by the entry or deleted, and
            // the data copy is freed once the block is found.
            uint8_t* data = value != nullptr && value->getType() == RegistryValue::kTypeBinary
                                ? value->readData()
                                : nullptr;
            long block = data != nullptr ? findIdentificationBlock(data, value->getDataLength()) : -1;
            free(data);
            if (block < 0) {
                delete value;
                continue;
            }
            // The first element kept, in table order, sets kind: an entry with rows 1 and 3 takes
            // kind 1.
            if (entry->elements.getSize() == 0)
                entry->kind = (int)k;
            entry->elements.add(value);
            entry->blocks.add((uint32_t)block);
        }
        // Entries with no usable device element are dropped without setting unreadable.
        if (entry->elements.getSize() > 0) {
            entry->name = descriptionName(elements);
            if (entry->name == nullptr)
                entry->name = duplicateString(typeName(object));
            if (entry->name == nullptr)
                entry->name = formatAllocated(messageText(msgBootNameNotFound),
                                              bootEntryKindText(entry->kind));
            entries->add(entry);
        } else {
            delete entry;
        }
        delete elements;
        delete object;
    }
    delete objects;
    // Returns false only when Objects is missing.
    return true;
}
