// Ext2NameIndex.cpp -- the name index of a loaded directory.
#include "filesystems/ext2/Ext2NameIndex.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ext2/Ext2_DirEntry.h"
#include "foundation/Allocation.h"

// Starts with no table: the first add allocates 64 cells, and remove and find return at once while
// capacity is 0.
Ext2NameIndex::Ext2NameIndex() : cells(nullptr), capacity(0), size(0) {}

Ext2NameIndex::~Ext2NameIndex()
{
    free(cells);
}

// 32-bit FNV-1a over the bytes up to the terminating zero; an empty name hashes to the offset
// basis 2166136261 itself.
uint32_t Ext2NameIndex::hashName(const char* name)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

// Doubles the table, with 0 becoming 64, so capacity stays a power of two and hash & mask picks a
// home cell. Each occupied old cell is reinserted with its stored hash at its new home, probing
// forward past taken cells.
void Ext2NameIndex::grow()
{
    T_Cell* old = cells;
    size_t oldCapacity = capacity;
    capacity = capacity == 0 ? 64 : capacity * 2;
    cells = static_cast<T_Cell*>(allocMemory(capacity * sizeof(T_Cell)));
    memset(cells, 0, capacity * sizeof(T_Cell));
    size_t mask = capacity - 1;
    for (size_t k = 0; k < oldCapacity; ++k) {
        if (old[k].entry == nullptr)
            continue;
        size_t i = old[k].hash & mask;
        while (cells[i].entry != nullptr)
            i = (i + 1) & mask;
        cells[i] = old[k];
    }
    free(old);
}

void Ext2NameIndex::add(Ext2_DirEntry* entry)
{
    // At most half full, so that probes stay short and always end.
    if ((size + 1) * 2 > capacity)
        grow();
    // No duplicate test: two entries with the same name are both stored, and find counts them.
    uint32_t hash = hashName(entry->name);
    size_t mask = capacity - 1;
    size_t i = hash & mask;
    while (cells[i].entry != nullptr)
        i = (i + 1) & mask;
    cells[i].hash = hash;
    cells[i].entry = entry;
    ++size;
}

// Looks for this exact pointer, not just its name, so of two same-named entries only the given one
// goes; an entry that is not present leaves the table as it was.
void Ext2NameIndex::remove(const Ext2_DirEntry* entry)
{
    if (capacity == 0)
        return;
    size_t mask = capacity - 1;
    size_t i = hashName(entry->name) & mask;
    while (cells[i].entry != nullptr && cells[i].entry != entry)
        i = (i + 1) & mask;
    if (cells[i].entry == nullptr)
        return;
    // Later cells of the probe run move back into the hole, so that no
    // run is cut (no removal marks needed).
    size_t hole = i;
    for (size_t j = (i + 1) & mask; cells[j].entry != nullptr; j = (j + 1) & mask) {
        size_t home = cells[j].hash & mask;
        // The cell at j may fill the hole only if its home is outside the cyclic range (hole, j].
        // With hole 10 and j 12, home 11 stays and home 9 moves; wrapped, with hole 62 and j 1, it
        // moves only for a home in 2..62.
        bool reachable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (reachable) {
            cells[hole] = cells[j];
            hole = j;
        }
    }
    // The last hole left by the shifts becomes the empty cell.
    cells[hole].entry = nullptr;
    --size;
}

// Walks the probe run from the name's home to the first empty cell, testing the stored hash before
// strcmp. It returns the first match in probe order and counts all of them; *count is 0 even when
// there is no table.
Ext2_DirEntry* Ext2NameIndex::find(const char* name, size_t* count) const
{
    *count = 0;
    if (capacity == 0)
        return nullptr;
    uint32_t hash = hashName(name);
    size_t mask = capacity - 1;
    Ext2_DirEntry* found = nullptr;
    for (size_t i = hash & mask; cells[i].entry != nullptr; i = (i + 1) & mask) {
        if (cells[i].hash != hash || strcmp(cells[i].entry->name, name) != 0)
            continue;
        if (found == nullptr)
            found = cells[i].entry;
        ++*count;
    }
    return found;
}
