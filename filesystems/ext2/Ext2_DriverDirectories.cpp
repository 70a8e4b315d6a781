// Ext2_DriverDirectories.cpp -- directories kept loaded after their last
// close, and forgotten when something else changes them.
#include "filesystems/ext2/Ext2_Driver.h"

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2_Repertoire.h"

namespace {

// Enough for the directories of a few paths walked in turn.
const size_t kKeptDirectories = 8;

bool overlaps(uint64_t first, uint64_t count, uint64_t runFirst, uint64_t runCount)
{
    return runFirst < first + count && first < runFirst + runCount;
}

// Does [first, first + count) hold a block of the directory or of its map?
bool touches(const Ext2_Repertoire* directory, uint64_t first, uint64_t count)
{
    const BlockList::T_Runs& runs = directory->blocks->runs;
    for (size_t k = 0; k < runs.getSize(); ++k) {
        uint32_t length = (uint32_t)runs[k].count & BlockList::kMaxRun;
        if (runs[k].count != 0 && overlaps(first, count, runs[k].first, length))
            return true;
    }
    if (directory->metadata != nullptr)
        for (size_t k = 0; k < directory->metadata->getSize(); ++k)
            if (overlaps(first, count, (*directory->metadata)[k], 1))
                return true;
    return false;
}

} // namespace

bool Ext2_Driver::closeDirectory(IO_Dir** holder)
{
    if (holder == nullptr || *holder == nullptr || deferWrites)
        return Driver::closeDirectory(holder);
    size_t index = 0;
    while (index < openDirectories.getSize() && openDirectories[index].directory != *holder)
        ++index;
    if (index == openDirectories.getSize() || openDirectories[index].useCount > 1)
        return Driver::closeDirectory(holder);
    Ext2_Repertoire* directory = dynamic_cast<Ext2_Repertoire*>(openDirectories[index].directory);
    // An inline directory lives in its inode and costs nothing to load; a
    // directory with a live iterator must go as before.
    if (directory == nullptr || directory->isInline() || directory->iterators.getSize() != 0)
        return Driver::closeDirectory(holder);
    *holder = nullptr;
    clearError();
    openDirectories.remove(index);
    if (!directory->close()) {
        delete directory;
        return false;
    }
    forgetKeptDirectory(directory->identifier);
    if (keptDirectories.getSize() >= kKeptDirectories) {
        delete keptDirectories[0];
        keptDirectories.remove(0);
    }
    keptDirectories.add(directory);
    return true;
}

Ext2_Repertoire* Ext2_Driver::takeKeptDirectory(uint64_t identifier)
{
    for (size_t k = 0; k < keptDirectories.getSize(); ++k) {
        Ext2_Repertoire* directory = keptDirectories[k];
        if (directory->identifier == identifier) {
            keptDirectories.remove(k);
            return directory;
        }
    }
    return nullptr;
}

void Ext2_Driver::forgetKeptDirectory(uint64_t identifier)
{
    delete takeKeptDirectory(identifier);
}

void Ext2_Driver::forgetKeptDirectoriesOver(uint64_t first, uint64_t count)
{
    for (size_t k = keptDirectories.getSize(); k-- > 0;)
        if (touches(keptDirectories[k], first, count)) {
            delete keptDirectories[k];
            keptDirectories.remove(k);
        }
}

void Ext2_Driver::forgetKeptDirectories()
{
    for (size_t k = 0; k < keptDirectories.getSize(); ++k)
        delete keptDirectories[k];
    keptDirectories.removeAll();
}
