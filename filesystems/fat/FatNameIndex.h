// FatNameIndex.h -- an index of a directory's entry names without case, so
// that lookups (and the many probes of short-name making) do not walk the
// whole entry list.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_NAME_INDEX_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_NAME_INDEX_H

#include <cstddef>
#include <cstdint>

class IO_DirEntry;

// Open addressing over the hash of the name folded as compareNames folds
// it (characters below 256 through toupper), so names that compareNames
// finds equal always share a hash. The entries are not owned; the index
// must hear of every entry added to or removed from the list.
class FatNameIndex
{
public:
    FatNameIndex();
    ~FatNameIndex();
    FatNameIndex(const FatNameIndex&) = delete;
    FatNameIndex& operator=(const FatNameIndex&) = delete;

    void add(IO_DirEntry* entry);
    void remove(IO_DirEntry* entry);
    void clear();

    // The entries whose names equal name without case: up to max of them
    // in matches; answers how many there are in all.
    size_t find(const char* name, IO_DirEntry** matches, size_t max) const;

    static uint32_t hashName(const char* name);

private:
    struct T_Cell
    {
        uint32_t hash;
        IO_DirEntry* entry;   // null: empty; kRemoved: a removed cell
    };
    void rebuild(size_t newCapacity);
    void place(uint32_t hash, IO_DirEntry* entry);

    T_Cell* cells;
    size_t capacity;   // a power of two, or 0
    size_t used;       // cells holding an entry or a removal mark
    size_t live;
};

#endif
