// FatNameIndex.cpp -- the case-folded name index.
#include "filesystems/fat/FatNameIndex.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/NameCompare.h"
#include "imaging/io/IO_DirEntry.h"

namespace {

// A removed cell holds this marker rather than null, so that probes continue past it to entries
// placed further along.
IO_DirEntry* const kRemoved = reinterpret_cast<IO_DirEntry*>(1);

}  // namespace

FatNameIndex::FatNameIndex() : cells(nullptr), capacity(0), used(0), live(0) {}

FatNameIndex::~FatNameIndex()
{
    free(cells);
}

uint32_t FatNameIndex::hashName(const char* name)
{
    size_t length = strlen(name);
    uint16_t* units = (uint16_t*)allocMemory((length + 1) * sizeof(uint16_t));
    size_t count = 0;
    unescapeNameUtf16(name, units, &count, nullptr);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i) {
        // Units below 256 are upper-cased, so names differing only in such case hash alike and
        // share a probe sequence.
        uint16_t unit = units[i] < 256 ? (uint16_t)toupper(units[i]) : units[i];
        // The hash is FNV-1a over each UTF-16 unit, low byte first, then high byte.
        hash = (hash ^ (unit & 0xFF)) * 16777619u;
        hash = (hash ^ (unit >> 8)) * 16777619u;
    }
    free(units);
    return hash;
}

void FatNameIndex::clear()
{
    free(cells);
    cells = nullptr;
    capacity = used = live = 0;
}

void FatNameIndex::place(uint32_t hash, IO_DirEntry* entry)
{
    // Capacity starts at 64 and only doubles, so it is a power of two and the mask wraps the
    // linear probe.
    size_t mask = capacity - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (cells[i].entry == nullptr) {
            cells[i].hash = hash;
            cells[i].entry = entry;
            ++used;
            ++live;
            return;
        }
    }
}

void FatNameIndex::rebuild(size_t newCapacity)
{
    T_Cell* old = cells;
    size_t oldCapacity = capacity;
    cells = (T_Cell*)allocMemory(newCapacity * sizeof(T_Cell));
    memset(cells, 0, newCapacity * sizeof(T_Cell));
    capacity = newCapacity;
    used = live = 0;
    // Removed markers are dropped here, so afterwards used equals live again.
    for (size_t i = 0; i < oldCapacity; ++i)
        if (old[i].entry != nullptr && old[i].entry != kRemoved)
            place(old[i].hash, old[i].entry);
    free(old);
}

void FatNameIndex::add(IO_DirEntry* entry)
{
    // Keep at least a quarter of the cells empty so that every probe ends.
    if ((used + 1) * 4 > capacity * 3) {
        // The new size is at least twice live + 1. With capacity 64, used 48 and live 30, an add
        // rebuilds at 64 and only clears removed cells.
        size_t size = capacity == 0 ? 64 : capacity;
        while ((live + 1) * 2 > size)
            size *= 2;
        rebuild(size);
    }
    place(hashName(entry->name), entry);
}

void FatNameIndex::remove(IO_DirEntry* entry)
{
    if (capacity == 0)
        return;
    uint32_t hash = hashName(entry->name);
    size_t mask = capacity - 1;
    for (size_t i = hash & mask; cells[i].entry != nullptr; i = (i + 1) & mask) {
        if (cells[i].entry == entry) {
            cells[i].entry = kRemoved;
            // used is left as is, so removed cells keep counting toward the load until a rebuild.
            --live;
            return;
        }
    }
}

size_t FatNameIndex::find(const char* name, IO_DirEntry** matches, size_t max) const
{
    if (capacity == 0)
        return 0;
    uint32_t hash = hashName(name);
    size_t mask = capacity - 1;
    size_t found = 0;
    for (size_t i = hash & mask; cells[i].entry != nullptr; i = (i + 1) & mask) {
        IO_DirEntry* entry = cells[i].entry;
        // Equal hashes do not prove equal names, so compareNames decides.
        if (entry == kRemoved || cells[i].hash != hash || !compareNames(name, entry->name, true))
            continue;
        if (found < max)
            matches[found] = entry;
        // Matches past max are counted but not stored, so a result above max shows the array was
        // too small.
        ++found;
    }
    return found;
}
