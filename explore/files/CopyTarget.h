// CopyTarget.h -- the calls a copy makes on the directory it writes into
// and on one name in it, straight to the directory's driver where the
// mount table's checks would answer as they did for the directory.
#ifndef TARVELKIT_EXPLORE_FILES_COPY_TARGET_H
#define TARVELKIT_EXPLORE_FILES_COPY_TARGET_H

#include <cstdint>

#include "imaging/io/IO_DirEntry.h"

class IO_Dir;
class IO_Driver;
class IO_File;
class IO_FileRights;

// Through the mount table, every call on a host path reads the host's
// mount table and canonicalizes the path to learn its device; for a tree
// of small files that cost more than the copy itself. The copy checks a
// directory once, as it enters it (checkCopyDirectory). A name that does
// not exist yet lies on its directory's device, so the calls for a new
// file or directory can go to the checked driver; an entry that exists
// may be a link or a mount point, and its calls go through the mount
// table as before. Without a checked driver every call does.
class CopyTarget
{
public:
    // checked: the current directory's driver once "." passed the mount
    // table's checks, or null. It must outlive this object.
    explicit CopyTarget(IO_Driver* checked);

    bool isDirect() const { return driver_ != nullptr; }
    // After a look at a name through the checked driver (found tells
    // whether it succeeded): unless the name was missing, the calls go
    // through the mount table from now on, and true asks the caller to
    // look again that way.
    bool askAgainUnlessMissing(bool found);

    // Of the current directory. Returns its owned path, which only
    // changeDirectory of the same object takes back, or null.
    char* getCurrentDirectory();
    unsigned getCapabilities();
    bool longNamesAllowed();
    uint64_t getFreeSize();
    uint32_t getBlockSize();

    // Of one name in it.
    IO_File* open(const char* name, unsigned mode, IO_DirEntry::T_FileType type,
                  const char* shortName);
    bool setRights(const char* name, const IO_FileRights* rights);
    bool checkAccess(const char* name, unsigned access);
    bool makeDirectory(const char* name, const char* shortName);
    IO_Dir* openDirectory(const char* name);
    // name: one in the current directory, or a path from getCurrentDirectory.
    bool changeDirectory(const char* name);

    // The error of the last call, and its report against shownName (a
    // message with two "%s"); the report always answers false.
    int getErrorCode();
    bool reportError(const char* format, const char* shownName);

private:
    IO_Driver* driver_;
};

#endif
