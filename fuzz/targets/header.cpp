// The backup header of a first or later file: its checks, the element's
// size and description, the restore-limits record.
// Input: header (104 bytes), record (20), file size (8), and optionally the
// header the file must continue (104).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/backup/EnTete.h"
#include "imaging/supports/SavedElementDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t fixed = EnTete::kHeaderBytes + EnTete::kRecordBytes + 8;
    if (size < fixed)
        return 0;
    EnTete::T_Header header;
    EnTete::T_RestoreLimits record;
    uint64_t fileSize;
    memcpy(&header, data, sizeof(header));
    memcpy(&record, data + sizeof(header), sizeof(record));
    memcpy(&fileSize, data + sizeof(header) + sizeof(record), sizeof(fileSize));
    EnTete::T_Header expected;
    const EnTete::T_Header* continued = nullptr;
    if (size >= fixed + sizeof(expected)) {
        memcpy(&expected, data + fixed, sizeof(expected));
        continued = &expected;
    }
    bool recordPresent = false;
    int code = checkHeader(fileSize, continued, header, &recordPresent);
    if (code < 0 || code >= EnTete::kHeaderCodeCount)
        abort();
    (void)headerErrorText(code);
    (void)checkRecordCrc(&record);
    (void)savedSectorCount(header);
    uint8_t guid[16];
    headerPartitionTypeGuid(header, guid);
    char* text = describeSavedElement(header, recordPresent ? &record : nullptr);
    free(text);
    return 0;
}
