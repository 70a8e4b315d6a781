// SupportBlocManager.cpp -- the registry of live supports and their uses.
#include "imaging/supports/SupportBlocManager.h"

#include "foundation/ExitFunctions.h"

namespace {

typedef BasicArray<SupportBlocManager::T_ListeSupport, const SupportBlocManager::T_ListeSupport>
    SupportEntries;

// Made on first use and never destroyed, so that supports released by exit
// functions after static destruction still find it.
SupportEntries& entries()
{
    static SupportEntries* list = new SupportEntries();
    return *list;
}

}  // namespace

void SupportBlocManager::registerSupport(Support_Bloc* support)
{
    // A new entry starts with one use (the constructor's) and no lockers or writers. A second
    // object of an equal identity still gets its own entry, but findSupport only ever returns the
    // first.
    T_ListeSupport entry = { support, 1, 0, 0 };
    entries().add(entry);
    setSignalReport(true);
}

size_t SupportBlocManager::findSupport(const Support_Bloc::T_Identity& identity)
{
    SupportEntries& list = entries();
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i].support->getIdentity().equals(identity))
            return i;
    // "Not found" is the entry count, one past the last index, so callers test index >= size.
    return list.getSize();
}

void SupportBlocManager::acquire(const Support_Bloc* support, unsigned flags)
{
    size_t index = findSupport(support->getIdentity());
    SupportEntries& list = entries();
    if (index >= list.getSize())
        return;
    T_ListeSupport& entry = list[index];
    // Every acquire counts a use. A flagged one also counts a locker or a writer, so the matching
    // release must pass the same flags to undo each counter.
    ++entry.uses;
    if ((flags & kLock) != 0)
        ++entry.lockers;
    if ((flags & kWrite) != 0)
        ++entry.writers;
}

bool SupportBlocManager::query(const Support_Bloc::T_Identity& identity, unsigned flags)
{
    size_t index = findSupport(identity);
    SupportEntries& list = entries();
    if (index >= list.getSize())
        return false;
    const T_ListeSupport& entry = list[index];
    return ((flags & kLock) != 0 && entry.lockers != 0) ||
           ((flags & kWrite) != 0 && entry.writers != 0);
}

bool SupportBlocManager::release(const Support_Bloc* support, unsigned flags)
{
    if (support == nullptr)
        return true;
    SupportEntries& list = entries();
    size_t index = findSupport(support->getIdentity());
    if (index >= list.getSize()) {
        // A support with no entry is shared with no one, so it is deleted at once and true is
        // returned.
        delete support;
        return true;
    }
    if ((flags & kLock) != 0) {
        --list[index].lockers;
        if (list[index].lockers == 0) {
            // It finds no locker left and closes the device. Closing may
            // change the list, so the entry is looked up again afterwards.
            list[index].support->releaseOrClose();
            // If the close removed the entry, nothing is left to count down and the support is
            // reported as deleted.
            index = findSupport(support->getIdentity());
            if (index >= list.getSize())
                return true;
        }
    }
    if ((flags & kWrite) != 0)
        --list[index].writers;
    --list[index].uses;
    // Other users remain: the object stays alive, and false tells the caller it has not been
    // deleted.
    if (list[index].uses != 0)
        return false;
    // The pointer is saved and the entry removed before the delete, so the destructor's
    // forgetSupport finds nothing left to drop.
    Support_Bloc* dead = list[index].support;
    list.remove(index);
    delete dead;
    return true;
}

Support_Bloc* SupportBlocManager::getOpened(const Support_Bloc::T_Identity& identity)
{
    size_t index = findSupport(identity);
    SupportEntries& list = entries();
    if (index >= list.getSize())
        return nullptr;
    Support_Bloc* support = list[index].support;
    // One flagless use is taken for the caller through the support's own acquire, so the caller
    // must balance it with a release.
    support->acquireConst(0);
    return support;
}

bool SupportBlocManager::isPathInUse(const char* path)
{
    SupportEntries& list = entries();
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i].writers != 0 && list[i].support->hasName(path))
            return true;
    return false;
}

bool SupportBlocManager::isPathInUse(char letter)
{
    // For example, 'C' becomes "C:".
    const char drive[3] = { letter, ':', '\0' };
    return isPathInUse(drive);
}

bool SupportBlocManager::conflicts(const Support_Bloc* support, bool skipSameIdentity)
{
    SupportEntries& list = entries();
    for (size_t i = 0; i < list.getSize(); ++i) {
        // Supports with no writers never conflict, whatever devices they share.
        if (list[i].writers == 0)
            continue;
        const Support_Bloc* held = list[i].support;
        // skipSameIdentity lets a support already registered be checked without matching its own
        // entry.
        if (skipSameIdentity && held->getIdentity().equals(support->getIdentity()))
            continue;
        if (support->usesSupport(held) || held->usesSupport(support))
            return true;
        // Any refusal of the candidate's names by a held support counts as a conflict.
        if (held->checkRestoreFileLocations(support->getNames()) != nullptr)
            return true;
    }
    return false;
}

size_t SupportBlocManager::getEntryCount()
{
    return entries().getSize();
}

SupportBlocManager::T_ListeSupport SupportBlocManager::getEntry(size_t index)
{
    // There is no bounds check here, so index must be below getEntryCount().
    return entries()[index];
}

void SupportBlocManager::forgetSupport(const Support_Bloc* support)
{
    SupportEntries& list = entries();
    // The walk runs backwards so that removing entry i-1 never shifts an entry still to be
    // visited. It compares addresses, so another object for the same device keeps its entry.
    for (size_t i = list.getSize(); i > 0; --i)
        if (list[i - 1].support == support)
            list.remove(i - 1);
}
