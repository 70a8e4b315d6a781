// IO_DirIterator.h -- a walk over the entries of an open directory.
#ifndef TARVELKIT_IMAGING_IO_IO_DIR_ITERATOR_H
#define TARVELKIT_IMAGING_IO_IO_DIR_ITERATOR_H

class IO_DirEntry;

// Owned by whoever opened it; must be deleted before its directory is
// closed.
class IO_DirIterator
{
public:
    IO_DirIterator() {}
    IO_DirIterator(const IO_DirIterator&) = delete;
    IO_DirIterator& operator=(const IO_DirIterator&) = delete;
    virtual ~IO_DirIterator();

    // Returns the next entry, owned by the caller, or null when the walk
    // is over (the driver's error tells an end from a failure).
    virtual IO_DirEntry* next() = 0;
};

#endif
