// HiveFile.cpp -- the header checks of a hive and the walk down key paths.
#include "program/registry/HiveFile.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "imaging/io/IO_File.h"
#include "imaging/streams/LittleEndian.h"
#include "program/registry/HiveKey.h"

namespace {

const size_t kBaseBlockBytes = 512;
const size_t kChecksumWords = 127;
const size_t kChecksumOffset = 508;
const size_t kFirstBinBytes = 112;
const uint32_t kFirstBinSize = 4096;
const uint16_t kKeySignature = 0x6B6E;   // "nk"
const uint16_t kRootKeyFlags = 0x2C;
const size_t kRootSignatureInBin = 36;

}  // namespace

// Seeks first, so a failed seek never reads; the read counts as good only when it returns exactly
// count bytes, so a short read at the end of the file is a failure.
bool readHiveBytes(IO_File* file, uint64_t offset, void* buffer, uint64_t count)
{
    if (!file->seek(offset))
        return false;
    return file->read(buffer, (size_t)count) == count;
}

// Divides the bytes left after offset by entrySize instead of multiplying count by entrySize, so a
// huge count cannot overflow the product. Example: size 8192, offset 8000, entrySize 4 leaves room
// for 192 / 4 = 48 entries, so a count of 50 fails. An offset equal to the size leaves room only
// for a count of 0.
bool fitsInHive(IO_File* file, uint64_t offset, uint64_t count, uint64_t entrySize)
{
    uint64_t size = file->getSize();
    if (offset > size)
        return false;
    return count <= (size - offset) / entrySize;
}

char* readHiveName(IO_File* file, uint64_t offset, uint32_t length)
{
    if (!fitsInHive(file, offset, length, 1))
        return nullptr;
    // One extra byte holds the terminator; a length of 0 reads nothing and gives an empty string.
    char* name = (char*)allocMemory(length + 1);
    if (length > 0 && !readHiveBytes(file, offset, name, length)) {
        free(name);
        return nullptr;
    }
    name[length] = '\0';
    return name;
}

// *error is set first, so every early return leaves it set with rootOffset 0, which openKey then
// refuses.
HiveFile::HiveFile(IO_File* file, bool* error) : file(file), rootOffset(0)
{
    *error = true;
    unsigned char base[kBaseBlockBytes];
    if (!readHiveBytes(file, 0, base, sizeof base))
        return;
    // XOR of the first 127 little-endian words (bytes 0 to 507) must equal the word stored at byte
    // 508.
    uint32_t check = 0;
    for (size_t i = 0; i < kChecksumWords; ++i)
        check ^= readLe32(base + 4 * i);
    if (memcmp(base, "regf", 4) != 0 || check != readLe32(base + kChecksumOffset))
        return;

    unsigned char bin[kFirstBinBytes];
    if (!readHiveBytes(file, kHiveBinBase, bin, sizeof bin))
        return;
    // The first bin must start at offset 0 of the bin area and be 4096 bytes.
    if (memcmp(bin, "hbin", 4) != 0 || readLe32(bin + 4) != 0 || readLe32(bin + 8) != kFirstBinSize)
        return;
    // Offset 36 in the bin is kHiveRootRecord (4096 + 32 + 4 = 4132) less the bin base 4096, so
    // this checks the root record's signature and flags.
    if (readLe16(bin + kRootSignatureInBin) != kKeySignature
        || readLe16(bin + kRootSignatureInBin + 2) != kRootKeyFlags)
        return;
    rootOffset = kHiveRootRecord;
    *error = false;
}

HiveKey* HiveFile::openKey(const char* path)
{
    if (rootOffset == 0)
        return nullptr;
    bool error = true;
    // Each call starts from a fresh root key, so keys opened earlier are never shared.
    HiveKey* key = new HiveKey(file, rootOffset, kHiveBinBase, &error);
    if (error) {
        delete key;
        return nullptr;
    }
    // A null path is walked as the empty one and returns the root.
    const char* cursor = path != nullptr ? path : "";
    while (*cursor != '\0') {
        const char* end = strchr(cursor, '\\');
        // A component runs to the next backslash or to the end: for "A\\\\B" the walk finds "A",
        // skips the empty component between the two backslashes, then finds "B".
        size_t length = end != nullptr ? (size_t)(end - cursor) : strlen(cursor);
        if (length > 0) {
            char* component = (char*)allocMemory(length + 1);
            memcpy(component, cursor, length);
            component[length] = '\0';
            HiveKey* subkey = key->findSubkey(component);
            free(component);
            // The parent is deleted as soon as its subkey is looked up, so only the current key is
            // owned and a failed step leaves nothing to free.
            delete key;
            key = subkey;
            if (key == nullptr)
                return nullptr;
        }
        cursor += length;
        if (*cursor == '\\')
            ++cursor;
    }
    return key;
}
