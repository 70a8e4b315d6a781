// Repertoire_Driver.cpp -- what the directories of every driver over a
// support share: entry counting by name mode, refusals, live iterators.
#include "filesystems/driver/Repertoire_Driver.h"

#include <cerrno>

#include "filesystems/driver/DirIteratorDriver.h"
#include "filesystems/driver/Driver.h"
#include "imaging/io/IoCodes.h"

Repertoire_Driver::Repertoire_Driver(Driver* driver_, uint64_t identifier_)
    : IO_Dir(driver_), identifier(identifier_), pendingWrite(false)
{
}

Repertoire_Driver::~Repertoire_Driver()
{
    // An iterator left behind must not reach a deleted directory.
    for (size_t i = 0; i < iterators.getSize(); ++i)
        iterators[i]->directory = nullptr;
}

Driver* Repertoire_Driver::getDriver() const
{
    return static_cast<Driver*>(driver);
}

// The new iterator registers itself in iterators, so later notify calls reach it; the caller owns
// it and must delete it before this directory.
IO_DirIterator* Repertoire_Driver::openIterator()
{
    return new DirIteratorDriver(this);
}

bool Repertoire_Driver::writeBack()
{
    return true;
}

uint64_t Repertoire_Driver::getIdentifier()
{
    return identifier;
}

// Answers whatever writeBack answers, so a filesystem that overrides writeBack also decides what
// close returns.
bool Repertoire_Driver::close()
{
    return writeBack();
}

uint64_t Repertoire_Driver::countEntries()
{
    // Without the short-name capability this gives getEntryCount(), which is the highest index +
    // 1, so free slots are counted too.
    if ((driver->getCapabilities() & kCapShortNames) == 0)
        return getEntryCount();
    uint64_t counted = 0;
    uint64_t index = 0;
    for (;;) {
        // getEntry may move index forward past free slots, so the ++index below resumes right
        // after the entry just returned.
        IO_DirEntry* entry = getEntry(index);
        if (entry == nullptr)
            break;
        // One of each long/short twin: the long name, or the 8.3 name.
        bool counts = driver->longNames ? !isAliasEntry(index) : entry->longName == 0;
        if (counts)
            ++counted;
        // Each entry from getEntry is owned here and deleted on every turn.
        delete entry;
        ++index;
    }
    return counted;
}

Fichier_Driver* Repertoire_Driver::createEntry(const char* /*name*/,
                                               IO_DirEntry::T_FileType /*type*/, uint64_t& key,
                                               const IO_FileRights* /*rights*/,
                                               const char* /*shortName*/)
{
    // key is set to 0 on refusal, so the caller never reads a stale key.
    key = 0;
    driver->errorCode = ENOSYS;
    return nullptr;
}

bool Repertoire_Driver::createDirectory(const char* /*name*/, const IO_FileRights* /*rights*/,
                                        const char* /*shortName*/)
{
    driver->errorCode = ENOSYS;
    return false;
}

bool Repertoire_Driver::removeEntry(uint64_t /*key*/)
{
    driver->errorCode = ENOSYS;
    return false;
}

bool Repertoire_Driver::isAliasEntry(uint64_t /*index*/)
{
    // Because this default answers false, every entry counts in countEntries when long names are
    // on.
    return false;
}

bool Repertoire_Driver::setEntryRights(const char* /*name*/, const IO_FileRights* /*rights*/)
{
    driver->errorCode = ENOSYS;
    return false;
}

void Repertoire_Driver::notifyEntryInserted(uint64_t index)
{
    for (size_t i = 0; i < iterators.getSize(); ++i)
        iterators[i]->entryInserted(index);
}

void Repertoire_Driver::notifyEntryRemoved(uint64_t index)
{
    for (size_t i = 0; i < iterators.getSize(); ++i)
        iterators[i]->entryRemoved(index);
}

void Repertoire_Driver::notifyEntryMoved(uint64_t from, uint64_t to)
{
    for (size_t i = 0; i < iterators.getSize(); ++i)
        iterators[i]->entryMoved(from, to);
}

void Repertoire_Driver::addIterator(DirIteratorDriver* iterator)
{
    iterators.add(iterator);
}

void Repertoire_Driver::removeIterator(DirIteratorDriver* iterator)
{
    // Only the first match is removed; an iterator not in the list is ignored.
    for (size_t i = 0; i < iterators.getSize(); ++i)
        if (iterators[i] == iterator) {
            iterators.remove(i);
            return;
        }
}
