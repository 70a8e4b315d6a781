// IO_DirIteratorStd.h -- a walk over a Windows host directory's entries.
#ifndef TARVELKIT_WINDOWS_HOST_IO_DIR_ITERATOR_STD_H
#define TARVELKIT_WINDOWS_HOST_IO_DIR_ITERATOR_STD_H

#include <windows.h>

#include "imaging/io/IO_DirIterator.h"
#include "windows/host/HostFileCalls.h"

class IO_DirStd;

// Gives every entry the system lists, "." and ".." as it lists them,
// named in the escaped form with separators escaped. The search runs one
// record ahead: a failure to read the following record is reported by the
// next call, which gives null.
class IO_DirIteratorStd : public IO_DirIterator
{
public:
    // Opens the search; directory must outlive the iterator.
    IO_DirIteratorStd(IO_DirStd* directory, bool wide);
    ~IO_DirIteratorStd() override;

    // Null at the end (error 0) or after a failure (its errno).
    IO_DirEntry* next() override;

    IO_DirStd* directory;
    int savedErrno;          // of the last search step, for the next call
    HANDLE search;           // INVALID_HANDLE_VALUE until a search is open
    T_FindRecord record;     // the entry to give next
    bool ended;
    bool wide;
};

#endif
