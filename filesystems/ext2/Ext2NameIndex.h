// Ext2NameIndex.h -- an index of a loaded ext2 directory's entries by name,
// so that a lookup or the duplicate test of a creation does not compare
// the name with every entry of a large directory.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_NAME_INDEX_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_NAME_INDEX_H

#include <cstddef>
#include <cstdint>

class Ext2_DirEntry;

// Linear probing over the hash of the escaped name, compared byte for
// byte as the directory compares names. The entries are not owned; the
// index must hear of every entry added to or removed from the list.
class Ext2NameIndex
{
public:
    Ext2NameIndex();
    ~Ext2NameIndex();
    Ext2NameIndex(const Ext2NameIndex&) = delete;
    Ext2NameIndex& operator=(const Ext2NameIndex&) = delete;

    void add(Ext2_DirEntry* entry);
    void remove(const Ext2_DirEntry* entry);
    // An entry named name (canonical escaped form), null when none;
    // *count receives how many entries bear that name.
    Ext2_DirEntry* find(const char* name, size_t* count) const;

private:
    struct T_Cell
    {
        uint32_t hash;
        Ext2_DirEntry* entry;   // null: empty
    };
    static uint32_t hashName(const char* name);
    void grow();

    T_Cell* cells;
    size_t capacity;   // a power of two, or 0
    size_t size;
};

#endif
