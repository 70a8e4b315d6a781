// NTFS_EntreeIndex.h -- one entry of a directory index ($I30): a copy of
// its bytes, whose key is a $FILE_NAME, with the fields the directory
// reads and the ones file changes update.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_ENTREE_INDEX_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_ENTREE_INDEX_H

#include <cstddef>
#include <cstdint>

#include "foundation/DeleteArray.h"
#include "imaging/io/IO_FileRights.h"

class IO_DirEntry;
class NTFS_Driver;

// Fields answer only for a usable entry: 82 bytes or more, its name
// wholly inside them. Others (last entries) answer 0, null or false.
class NTFS_EntreeIndex
{
public:
    enum T_Namespace { kPosix = 0, kWin32 = 1, kDos = 2, kWin32AndDos = 3 };
    typedef DeleteArray<NTFS_EntreeIndex> T_Entries;

    // Reads the entries of bytes at data into entries, up to and with the
    // last entry: each needs 16 bytes left, a length within them, and all
    // but the last must be usable; else 0x40018.
    static bool readEntries(const unsigned char* data, size_t bytes, NTFS_Driver* driver,
                            T_Entries& entries);
    // Bytes the entries take, each rounded up to 8.
    static size_t totalLength(const T_Entries& entries);
    // Writes them one after another, zeros between.
    static void writeEntries(const T_Entries& entries, unsigned char* out);

    // Copies length bytes of source.
    NTFS_EntreeIndex(const unsigned char* source, size_t length, NTFS_Driver* driver);
    ~NTFS_EntreeIndex();

    bool isUsable() const;
    bool isLast() const;
    uint64_t getRecordNumber() const;
    // The escaped name, kept by the entry; null for an empty name.
    const char* getName();
    int getNamespace() const;
    uint64_t getDataSize() const;
    bool isDirectory() const;

    void setSizes(uint64_t dataSize, uint64_t allocatedSize);
    // Replaces the bits 0x27 of the file attributes.
    void setDosBits(uint32_t bits);
    void setArchive();
    void clearCompression();
    // Modification, MFT change and access times.
    void setTimes(uint64_t ntfsTime);
    // An owned entry for the listing.
    IO_DirEntry* makeDirEntry();

    unsigned char* bytes;   // owned
    size_t length;
    NTFS_Driver* driver;

private:
    NTFS_EntreeIndex(const NTFS_EntreeIndex&) = delete;
    NTFS_EntreeIndex& operator=(const NTFS_EntreeIndex&) = delete;

    char* escapedName;      // owned, made on first use
    bool nameDone;
};

// Bytes of an entry key's name field, and the smallest usable entry.
enum : size_t { kIndexEntryNameOffset = 82 };

inline size_t roundUpTo8(size_t n)
{
    return (n + 7) & ~size_t(7);
}

// IO_FileRights of the DOS bits of a file attributes field.
IO_FileRights dosRightsOf(uint32_t attributes);

#endif
