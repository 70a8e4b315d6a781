// NTFS_EntreeIndex.cpp -- entries of $I30 indexes.
#include "filesystems/ntfs/NTFS_EntreeIndex.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "filesystems/ntfs/NtfsTime.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// Offsets in the entry: the key (a $FILE_NAME) starts at 16.
const size_t kEntryLength = 8;
const size_t kEntryFlags = 12;
const size_t kModificationTime = 32;
const size_t kChangeTime = 40;
const size_t kAccessTime = 48;
const size_t kAllocatedSize = 56;
const size_t kDataSize = 64;
const size_t kAttributes = 72;
const size_t kNameLength = 80;
const size_t kNamespace = 81;

const uint32_t kLastEntry = 0x02;
const uint32_t kDirectoryFlag = 0x10000000;
// The read-only, hidden, system and archive bits, the same four that dosRightsOf reads (0x01,
// 0x02, 0x04, 0x20).
const uint32_t kDosBits = 0x27;
const uint32_t kArchive = 0x20;
const uint32_t kCompressedAndSparse = 0xA00;
// Keeps the low 48 bits of the entry's first 8 bytes as the record number.
const uint64_t kRecordMask = 0xFFFFFFFFFFFFull;

}  // namespace

// Each entry needs 16 header bytes and must fit in what is left, and every entry but the last must
// be usable. The entry flagged last is kept and ends the walk. E.g. in 200 bytes, a first entry of
// length 90 steps to offset 96.
bool NTFS_EntreeIndex::readEntries(const unsigned char* data, size_t bytes, NTFS_Driver* driver,
                                   T_Entries& entries)
{
    size_t position = 0;
    for (;;) {
        size_t left = bytes - position;
        if (left < 16) {
            driver->setError(kNtfsBadIndexEntry);
            return false;
        }
        const unsigned char* entry = data + position;
        size_t length = readLe16(entry + kEntryLength);
        bool last = (readLe32(entry + kEntryFlags) & kLastEntry) != 0;
        if (length > left) {
            driver->setError(kNtfsBadIndexEntry);
            return false;
        }
        NTFS_EntreeIndex* read = new NTFS_EntreeIndex(entry, length, driver);
        if (!last && !read->isUsable()) {
            delete read;
            driver->setError(kNtfsBadIndexEntry);
            return false;
        }
        entries.add(read);
        if (last)
            return true;
        // A usable entry is at least 82 bytes long, so the walk advances.
        size_t step = roundUpTo8(length);
        // A non-last entry whose padded length reaches the end leaves no room for a last entry, so
        // the data is refused.
        if (step >= left) {
            driver->setError(kNtfsBadIndexEntry);
            return false;
        }
        position += step;
    }
}

// The sum of lengths padded to 8, the exact byte count writeEntries produces: lengths 90 and 16
// give 96 + 16 = 112.
size_t NTFS_EntreeIndex::totalLength(const T_Entries& entries)
{
    size_t total = 0;
    for (size_t i = 0; i < entries.getSize(); ++i)
        total += roundUpTo8(entries[i]->length);
    return total;
}

void NTFS_EntreeIndex::writeEntries(const T_Entries& entries, unsigned char* out)
{
    for (size_t i = 0; i < entries.getSize(); ++i) {
        memcpy(out, entries[i]->bytes, entries[i]->length);
        // The padding is zeroed so no stale bytes reach the output.
        memset(out + entries[i]->length, 0, roundUpTo8(entries[i]->length) - entries[i]->length);
        out += roundUpTo8(entries[i]->length);
    }
}

// Attribute bits 0x01, 0x02, 0x04 and 0x20 become read-only, hidden, system and archive.
IO_FileRights dosRightsOf(uint32_t attributes)
{
    IO_FileRights rights;
    rights.initDos((attributes & 0x01) != 0, (attributes & 0x02) != 0, (attributes & 0x04) != 0,
                   (attributes & kArchive) != 0);
    return rights;
}

// The entry owns a copy of its bytes; at least one byte is allocated so bytes is non-null even for
// a zero length.
NTFS_EntreeIndex::NTFS_EntreeIndex(const unsigned char* source, size_t length_,
                                   NTFS_Driver* driver_)
    : bytes(static_cast<unsigned char*>(allocMemory(length_ == 0 ? 1 : length_))),
      length(length_), driver(driver_), escapedName(nullptr), nameDone(false)
{
    memcpy(bytes, source, length);
}

NTFS_EntreeIndex::~NTFS_EntreeIndex()
{
    free(bytes);
    free(escapedName);
}

// The name is read from the entry's own bytes: a length that runs past
// them would read beyond the copy.
bool NTFS_EntreeIndex::isUsable() const
{
    // Thanks to short-circuit evaluation, the name-length byte is read only once length reaches
    // the name offset.
    return length >= kIndexEntryNameOffset &&
           kIndexEntryNameOffset + 2 * size_t(bytes[kNameLength]) <= length;
}

bool NTFS_EntreeIndex::isLast() const
{
    // The flags need 16 bytes; shorter entries never count as last.
    return length >= 16 && (readLe32(bytes + kEntryFlags) & kLastEntry) != 0;
}

uint64_t NTFS_EntreeIndex::getRecordNumber() const
{
    // Entries shorter than 8 bytes give record 0.
    return length >= 8 ? readLe64(bytes) & kRecordMask : 0;
}

const char* NTFS_EntreeIndex::getName()
{
    // The name is built once. Later calls, and unusable entries, return the cached pointer, which
    // is null when nothing was built; a zero name length also gives null.
    if (nameDone || !isUsable())
        return escapedName;
    nameDone = true;
    size_t count = bytes[kNameLength];
    if (count == 0)
        return nullptr;
    // The name length is one byte, so 255 units always suffice.
    uint16_t units[255];
    for (size_t i = 0; i < count; ++i)
        units[i] = readLe16(bytes + kIndexEntryNameOffset + 2 * i);
    size_t size = escapedNameUtf16Size(count);
    // The entry owns escapedName and frees it in its destructor.
    escapedName = static_cast<char*>(allocMemory(size));
    escapeNameUtf16(units, count, false, false, escapedName, size);
    return escapedName;
}

int NTFS_EntreeIndex::getNamespace() const
{
    return isUsable() ? bytes[kNamespace] : 0;
}

uint64_t NTFS_EntreeIndex::getDataSize() const
{
    return isUsable() ? readLe64(bytes + kDataSize) : 0;
}

bool NTFS_EntreeIndex::isDirectory() const
{
    return isUsable() && (readLe32(bytes + kAttributes) & kDirectoryFlag) != 0;
}

void NTFS_EntreeIndex::setSizes(uint64_t dataSize, uint64_t allocatedSize)
{
    if (!isUsable())
        return;
    writeLe64(bytes + kDataSize, dataSize);
    writeLe64(bytes + kAllocatedSize, allocatedSize);
}

// Only the four DOS bits are replaced; the directory flag and the other bits are kept.
void NTFS_EntreeIndex::setDosBits(uint32_t bits)
{
    if (isUsable())
        writeLe32(bytes + kAttributes, (readLe32(bytes + kAttributes) & ~kDosBits) | (bits & kDosBits));
}

void NTFS_EntreeIndex::setArchive()
{
    if (isUsable())
        writeLe32(bytes + kAttributes, readLe32(bytes + kAttributes) | kArchive);
}

void NTFS_EntreeIndex::clearCompression()
{
    // Only the entry's own copy of the attributes is changed, here in its bytes.
    if (isUsable())
        writeLe32(bytes + kAttributes, readLe32(bytes + kAttributes) & ~kCompressedAndSparse);
}

void NTFS_EntreeIndex::setTimes(uint64_t ntfsTime)
{
    if (!isUsable())
        return;
    // One time goes to the modification, change and access fields; the other key fields stay as
    // they were.
    writeLe64(bytes + kModificationTime, ntfsTime);
    writeLe64(bytes + kChangeTime, ntfsTime);
    writeLe64(bytes + kAccessTime, ntfsTime);
}

IO_DirEntry* NTFS_EntreeIndex::makeDirEntry()
{
    bool usable = isUsable();
    // Unusable entries still yield an IO_DirEntry, with attributes, time and size 0, not a
    // directory, and an empty name.
    uint32_t attributes = usable ? readLe32(bytes + kAttributes) : 0;
    uint64_t time = usable ? ntfsTimeToUnix(readLe64(bytes + kModificationTime)) : 0;
    int space = getNamespace();
    // Entries without a key count as long names, as POSIX and Win32 ones.
    int longName = !usable || space == kPosix || space == kWin32 ? 1 : 0;
    // A missing name is passed on as an empty string.
    const char* name = getName();
    return new IO_DirEntry(getRecordNumber(), getDataSize(), time,
                           isDirectory() ? IO_DirEntry::kFileDirectory
                                         : IO_DirEntry::kFileRegular,
                           dosRightsOf(attributes), name != nullptr ? name : "", longName);
}
