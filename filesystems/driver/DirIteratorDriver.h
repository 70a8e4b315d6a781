// DirIteratorDriver.h -- a walk over a Repertoire_Driver that stays right
// while entries are inserted, removed or moved during the walk.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_DIR_ITERATOR_DRIVER_H
#define TARVELKIT_FILESYSTEMS_DRIVER_DIR_ITERATOR_DRIVER_H

#include <cstdint>

#include "foundation/BasicArray.h"
#include "imaging/io/IO_DirIterator.h"

class IO_DirEntry;
class Repertoire_Driver;

// Invariant: every entry present for the whole walk is returned once, and
// no entry made during the walk is. The cursor is the index of the next
// entry to read; skipList holds indexes ahead of it whose entries arrived
// during the walk, revisitList indexes behind it whose entries were moved
// there before being returned.
class DirIteratorDriver : public IO_DirIterator
{
public:
    typedef BasicArray<uint64_t, uint64_t const> T_IndexList;

    // Registers itself in directory.
    explicit DirIteratorDriver(Repertoire_Driver* directory);
    ~DirIteratorDriver() override;

    IO_DirEntry* next() override;

    // Sent by the directory (Repertoire_Driver::notify...).
    void entryInserted(uint64_t index);
    void entryRemoved(uint64_t index);
    // to counts before the removal at from.
    void entryMoved(uint64_t from, uint64_t to);

    // Keeps entry under the driver's name mode (capability 0x200), or
    // frees it and answers null.
    IO_DirEntry* filterEntry(IO_DirEntry* entry, uint64_t index);

    Repertoire_Driver* directory;   // not owned, outlives the iterator
    uint64_t cursor;
    T_IndexList skipList;
    T_IndexList revisitList;
};

#endif
