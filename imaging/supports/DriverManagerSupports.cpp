// DriverManagerSupports.cpp -- the driver manager's side of the supports:
// which support a driver works on, opening a support for detection, and
// releasing what the support manager still records at the end of a run.
// It sits with the supports, whose headers the driver manager's layer
// below does not include.
#include "imaging/io/DriverManager.h"

#include "imaging/io/IO_Driver.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/Support_Bloc.h"

Support_Bloc* DriverManager::supportOf(IO_Driver* driver)
{
    return driver != nullptr ? driver->getSupport() : nullptr;
}

bool DriverManager::openForDetection(Support_Bloc* support)
{
    // The refusal text is not needed: no kind can be tried.
    return support->ensureOpen() == nullptr;
}

void DriverManager::endDetection(Support_Bloc* support)
{
    support->releaseOrClose();
}

size_t DriverManager::getSupportCount()
{
    return SupportBlocManager::getEntryCount();
}

bool DriverManager::pickSupport(size_t* index, int* uses)
{
    size_t count = SupportBlocManager::getEntryCount();
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        int entryUses = SupportBlocManager::getEntry(i).uses;
        if (!found || entryUses <= *uses) {
            *index = i;
            *uses = entryUses;
            found = true;
        }
    }
    return found;
}

void DriverManager::releaseSupport(size_t index)
{
    SupportBlocManager::T_ListeSupport record = SupportBlocManager::getEntry(index);
    // Out of the manager first: the releases below then delete the support
    // whatever uses its record counted.
    SupportBlocManager::forgetSupport(record.support);
    unsigned flags = 0;
    if (record.lockers != 0) {
        record.support->releaseOrClose();
        flags |= SupportBlocManager::kLock;
    }
    if (record.writers != 0)
        flags |= SupportBlocManager::kWrite;
    record.support->release(flags);
}
