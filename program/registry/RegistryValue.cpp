// RegistryValue.cpp -- value records: name, data, and data rewritten in
// place with its own length.
#include "program/registry/RegistryValue.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "imaging/io/IO_File.h"
#include "imaging/streams/LittleEndian.h"
#include "program/registry/HiveFile.h"

namespace {

const uint16_t kValueSignature = 0x6B76;   // "vk"
const uint16_t kBigDataSignature = 0x6264; // "db"
const uint32_t kLengthMask = 0x7FFFFFFF;
const size_t kNameLengthField = 2;
const size_t kDataLengthField = 4;
const size_t kDataField = 8;
const size_t kTypeField = 12;
// Data longer than this may be kept as a "db" list of segments, which this
// reader does not follow.
const uint32_t kLargestPlainData = 16344;

}  // namespace

void RegistryValue::read(IO_File* file, uint64_t recordOffset, uint64_t binBase, bool* error)
{
    this->file = file;
    this->recordOffset = recordOffset;
    this->binBase = binBase;
    *error = true;
    memset(record, 0, sizeof record);
    if (!readHiveBytes(file, recordOffset, record, sizeof record)
        || readLe16(record) != kValueSignature)
        return;
    *error = false;
}

char* RegistryValue::getName()
{
    uint32_t length = readLe16(record + kNameLengthField);
    if (length == 0)
        return duplicateString("Default");
    return readHiveName(file, recordOffset + kRecordSize, length);
}

uint32_t RegistryValue::getType() const
{
    return readLe32(record + kTypeField);
}

uint32_t RegistryValue::getDataLength() const
{
    return readLe32(record + kDataLengthField) & kLengthMask;
}

// Refusing the segmented form keeps a write from overwriting a segment
// list with data, and a read from handing back that list as the value.
bool RegistryValue::dataCellOffset(uint64_t* offset)
{
    uint32_t length = getDataLength();
    *offset = hiveRecordOffset(binBase, readLe32(record + kDataField));
    if (!fitsInHive(file, *offset, length, 1))
        return false;
    if (length > kLargestPlainData) {
        unsigned char signature[2];
        if (!readHiveBytes(file, *offset, signature, sizeof signature)
            || readLe16(signature) == kBigDataSignature)
            return false;
    }
    return true;
}

unsigned char* RegistryValue::readData()
{
    uint32_t length = getDataLength();
    if (length == 0)
        return nullptr;
    if (length <= kInlineData) {
        unsigned char* data = (unsigned char*)allocMemory(length);
        memcpy(data, record + kDataField, length);
        return data;
    }
    // The length is checked against the file before anything is allocated.
    uint64_t offset = 0;
    if (!dataCellOffset(&offset))
        return nullptr;
    unsigned char* data = (unsigned char*)allocMemory(length);
    if (!readHiveBytes(file, offset, data, length)) {
        free(data);
        return nullptr;
    }
    return data;
}

bool RegistryValue::writeData(const unsigned char* data)
{
    uint32_t length = getDataLength();
    if (length == 0)
        return false;
    if (length > kInlineData) {
        uint64_t offset = 0;
        if (!dataCellOffset(&offset) || !file->seek(offset))
            return false;
        return file->writeInPlace(data, length) == length;
    }
    memcpy(record + kDataField, data, length);
    if (!file->seek(recordOffset))
        return false;
    return file->writeInPlace(record, kRecordSize) == kRecordSize;
}
