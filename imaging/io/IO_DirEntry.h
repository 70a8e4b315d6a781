// IO_DirEntry.h -- one entry of a directory as a driver reports it.
#ifndef TARVELKIT_IMAGING_IO_IO_DIR_ENTRY_H
#define TARVELKIT_IMAGING_IO_IO_DIR_ENTRY_H

#include <cstdint>

#include "imaging/io/IO_FileRights.h"

// Drivers may derive their own entries (FAT keeps its directory record);
// clone must then make an object of the derived class.
class IO_DirEntry
{
public:
    // The kind of a file. Any int may be handed in; only 0-6 open.
    enum T_FileType : int {
        kFileRegular = 0,
        kFileDirectory = 1,
        kFileSymLink = 2,
        kFileBlockDevice = 3,
        kFileCharDevice = 4,
        kFileFifo = 5,
        kFileSocket = 6,
        kFileOther = 7
    };

    // The name (escaped form) is copied.
    IO_DirEntry(uint64_t identifier, uint64_t size, uint64_t modificationTime, T_FileType type,
                const IO_FileRights& rights, const char* name, int longName);
    IO_DirEntry(const IO_DirEntry& other);
    IO_DirEntry& operator=(const IO_DirEntry&) = delete;
    virtual ~IO_DirEntry();

    // Returns an owned copy.
    virtual IO_DirEntry* clone() const;
    virtual uint64_t getIdentifier() const;

    uint64_t identifier;        // inode number, or the driver's file identifier
    uint64_t size;              // bytes
    char* name;                 // owned, escaped form
    uint64_t modificationTime;  // seconds since 1 January 1970
    T_FileType type;
    IO_FileRights rights;
    int longName;               // 1 when the name is not the entry's 8.3 name
};

#endif
