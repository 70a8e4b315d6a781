// IO_Dir.h -- an open directory of a filesystem driver.
#ifndef TARVELKIT_IMAGING_IO_IO_DIR_H
#define TARVELKIT_IMAGING_IO_IO_DIR_H

#include <cstdint>

class IO_Driver;
class IO_DirEntry;
class IO_DirIterator;

// Made by IO_Driver::openDirectory and ended by the same driver's
// closeDirectory, which closes and deletes it. Failures set the driver's
// errorCode.
class IO_Dir
{
public:
    explicit IO_Dir(IO_Driver* driver);
    IO_Dir(const IO_Dir&) = delete;
    IO_Dir& operator=(const IO_Dir&) = delete;

    // Returns an owned walk over the entries.
    virtual IO_DirIterator* openIterator() = 0;
    // Writes pending changes of the directory back.
    virtual bool writeBack() = 0;
    // Returns the owned entry of that name under the driver's case rule,
    // or null.
    virtual IO_DirEntry* findEntry(const char* name) = 0;
    // The owned 8.3 alias of an entry with a long name on a filesystem that
    // keeps both (capability 0x200); null here.
    virtual char* getShortName(const IO_DirEntry* entry);
    // The directory's own identifier (capability 0x080); 0 here.
    virtual uint64_t getIdentifier();
    virtual ~IO_Dir();
    // Writes back and answers that; the object stays until deleted.
    virtual bool close() = 0;

    IO_Driver* driver;  // not owned
};

#endif
