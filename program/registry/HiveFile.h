// HiveFile.h -- an open Windows registry hive: the header checks and the
// walk from the root key down a path of key names.
#ifndef TARVELKIT_PROGRAM_REGISTRY_HIVE_FILE_H
#define TARVELKIT_PROGRAM_REGISTRY_HIVE_FILE_H

#include <cstdint>

class HiveKey;
class IO_File;

// Offsets stored in the hive's records count from the first bin, and
// point at a cell's 4-byte size: the record itself lies 4 bytes further.
const uint64_t kHiveBinBase = 4096;
const uint64_t kHiveRootRecord = kHiveBinBase + 32 + 4;

// File offset of the record whose cell a stored offset names.
inline uint64_t hiveRecordOffset(uint64_t binBase, uint32_t storedOffset)
{
    return binBase + storedOffset + 4;
}

// Reads count bytes at offset of file into buffer; false on a failed seek
// or a short read.
bool readHiveBytes(IO_File* file, uint64_t offset, void* buffer, uint64_t count);

// Whether count records of entrySize bytes starting at offset lie inside
// the file: what every list and data length is checked against before
// anything is allocated for it, so a damaged hive cannot ask for more
// memory than its own size.
bool fitsInHive(IO_File* file, uint64_t offset, uint64_t count, uint64_t entrySize);

// Returns the owned name of length bytes at offset, NUL-terminated, or null
// when it does not lie inside the file or cannot be read.
char* readHiveName(IO_File* file, uint64_t offset, uint32_t length);

// The hive reads and writes through file, which the caller opened (mode 1
// to write values), keeps open while the hive and its keys live, and
// closes.
class HiveFile
{
public:
    // *error is cleared only when every header check passes.
    HiveFile(IO_File* file, bool* error);

    // The key at a backslash-separated path from the root (empty
    // components skipped: "" is the root), or null when a component is
    // missing or unreadable. Owned by the caller.
    HiveKey* openKey(const char* path);

    IO_File* getFile() const { return file; }

private:
    IO_File* file;   // not owned
    uint64_t rootOffset;
};

#endif
