// IO_DirIteratorStd.h -- a walk over a host directory's entries.
#ifndef TARVELKIT_LINUX_IO_DIR_ITERATOR_STD_H
#define TARVELKIT_LINUX_IO_DIR_ITERATOR_STD_H

#include <dirent.h>

#include "imaging/io/IO_DirIterator.h"

class IO_DirStd;

// Gives every entry the host lists, "." and ".." included, named in the
// escaped form with separators escaped.
class IO_DirIteratorStd : public IO_DirIterator
{
public:
    // directory must outlive the iterator.
    explicit IO_DirIteratorStd(IO_DirStd* directory);
    ~IO_DirIteratorStd() override;

    // Null at the end (error 0), when the directory could not be opened
    // (the opening's error), or for an entry that vanished (its lstat
    // error).
    IO_DirEntry* next() override;

    IO_DirStd* directory;
    DIR* stream;       // null when the directory could not be opened
    int openError;     // errno of the failed opening
};

#endif
