// DirIteratorDriver.cpp -- a directory walk kept right across insertions,
// removals and moves of entries made while it runs.
#include "filesystems/driver/DirIteratorDriver.h"

#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IoCodes.h"

namespace {

typedef DirIteratorDriver::T_IndexList T_IndexList;

// Takes index out of list; true when it was there.
bool takeIndex(T_IndexList& list, uint64_t index)
{
    bool found = false;
    for (size_t i = list.getSize(); i-- > 0;)
        if (list[i] == index) {
            list.remove(i);
            found = true;
        }
    return found;
}

// Indexes above a removed index go down by one.
void shiftForRemoval(T_IndexList& list, uint64_t index)
{
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i] > index)
            --list[i];
}

// Indexes at or above an inserted index go up by one.
void shiftForInsertion(T_IndexList& list, uint64_t index)
{
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i] >= index)
            ++list[i];
}

}  // namespace

DirIteratorDriver::DirIteratorDriver(Repertoire_Driver* directory_)
    : directory(directory_), cursor(0)
{
    directory->addIterator(this);
}

DirIteratorDriver::~DirIteratorDriver()
{
    if (directory != nullptr)
        directory->removeIterator(this);
}

IO_DirEntry* DirIteratorDriver::filterEntry(IO_DirEntry* entry, uint64_t index)
{
    Driver* driver = directory->getDriver();
    if ((driver->getCapabilities() & kCapShortNames) == 0)
        return entry;
    bool drop = driver->longNames ? directory->isAliasEntry(index) : entry->longName != 0;
    if (drop) {
        delete entry;
        return nullptr;
    }
    return entry;
}

// Entries moved behind the cursor before being returned come first, last
// moved first; then the walk goes on at the cursor, passing over the
// indexes of the skip list, which hold entries that arrived ahead of it.
IO_DirEntry* DirIteratorDriver::next()
{
    if (directory == nullptr)
        return nullptr;
    Driver* driver = directory->getDriver();
    while (revisitList.getSize() != 0) {
        driver->clearError();
        size_t last = revisitList.getSize() - 1;
        uint64_t index = revisitList[last];
        uint64_t at = index;
        IO_DirEntry* entry = directory->getEntry(at);
        revisitList.remove(last);
        // The directory may answer a later entry when the slot is empty.
        if (entry != nullptr && at != index) {
            delete entry;
            entry = nullptr;
        }
        if (entry != nullptr)
            entry = filterEntry(entry, index);
        if (entry != nullptr)
            return entry;
    }
    for (;;) {
        driver->clearError();
        IO_DirEntry* entry = directory->getEntry(cursor);
        if (entry == nullptr)
            return nullptr;
        bool skipped = false;
        for (size_t i = skipList.getSize(); i-- > 0;)
            if (skipList[i] <= cursor) {
                skipped = skipped || skipList[i] == cursor;
                skipList.remove(i);
            }
        if (skipped) {
            delete entry;
            entry = nullptr;
        } else {
            entry = filterEntry(entry, cursor);
        }
        ++cursor;
        if (entry != nullptr)
            return entry;
    }
}

void DirIteratorDriver::entryInserted(uint64_t index)
{
    shiftForInsertion(skipList, index);
    shiftForInsertion(revisitList, index);
    if (index <= cursor)
        ++cursor;
    else
        skipList.add(index);
}

void DirIteratorDriver::entryRemoved(uint64_t index)
{
    if (cursor > index)
        --cursor;
    takeIndex(skipList, index);
    takeIndex(revisitList, index);
    shiftForRemoval(skipList, index);
    shiftForRemoval(revisitList, index);
}

// The entry at from goes to final (to counted before the removal). The
// lists follow it as a removal at from then an insertion at final. Where
// it lands decides whether the walk must still return it (revisit list,
// or the cursor pulled back onto it) or must pass over it (skip list).
void DirIteratorDriver::entryMoved(uint64_t from, uint64_t to)
{
    if (to == from || to == from + 1)
        return;
    uint64_t final = to > from ? to - 1 : to;
    uint64_t oldCursor = cursor;
    if (cursor > from)
        --cursor;
    if (cursor >= final)
        ++cursor;
    bool inSkip = takeIndex(skipList, from);
    bool inRevisit = takeIndex(revisitList, from);
    shiftForRemoval(skipList, from);
    shiftForRemoval(revisitList, from);
    shiftForInsertion(skipList, final);
    shiftForInsertion(revisitList, final);
    if (inSkip) {
        if (final >= cursor)
            skipList.add(final);
    } else if (inRevisit) {
        if (final < cursor)
            revisitList.add(final);
    } else if (from < oldCursor) {
        if (final >= cursor)
            skipList.add(final);
    } else if (final < cursor) {
        if (final + 1 == cursor)
            cursor = final;
        else
            revisitList.add(final);
    }
}
