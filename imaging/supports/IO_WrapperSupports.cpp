// IO_WrapperSupports.cpp -- the mount table and the supports its drivers
// work on: mount names, busy supports and supports reached two ways.
// It sits with the supports, whose headers the mount table's layer below
// does not include.
#include "imaging/io/IO_Wrapper.h"

#include "foundation/Allocation.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/Support_Bloc.h"

Support_Bloc* IO_Wrapper::supportOf(IO_Driver* driver)
{
    // Null when there is no driver; otherwise whatever support the driver reports, which may
    // itself be null.
    return driver != nullptr ? driver->getSupport() : nullptr;
}

// Mount names are kept on the support, not on the driver; a driver without a support is ignored.
void IO_Wrapper::tellMountName(IO_Driver* driver, uint32_t mountNumber, bool add)
{
    Support_Bloc* support = supportOf(driver);
    if (support == nullptr)
        return;
    if (add)
        support->addMountName(mountNumber);
    else
        support->removeMountName(mountNumber);
}

bool IO_Wrapper::supportHasName(IO_Driver* driver, const char* device)
{
    Support_Bloc* support = supportOf(driver);
    return support != nullptr && support->hasName(device);
}

char* IO_Wrapper::firstSupportName(IO_Driver* driver)
{
    Support_Bloc* support = supportOf(driver);
    // Null both for no support and for a support with no names; otherwise a copy of the first
    // name, which the caller frees.
    if (support == nullptr || support->getNames().getSize() == 0)
        return nullptr;
    return duplicateString(support->getNames()[0]);
}

bool IO_Wrapper::isSupportInUse(Support_Bloc* support, bool ignoreOwnIdentity)
{
    clearError();
    // A support is in use only when the manager reports a conflict; the error is set only then and
    // cleared otherwise.
    if (support == nullptr || !SupportBlocManager::conflicts(support, ignoreOwnIdentity))
        return false;
    setError(kWrapperSupportInUse);
    return true;
}

bool IO_Wrapper::isSupportMountedElsewhere(Support_Bloc* support, IO_Driver** holder)
{
    clearError();
    if (holder != nullptr)
        *holder = nullptr;
    if (support == nullptr)
        return false;
    T_MountTable& table = mountTable();
    const StringArray& names = support->getNames();
    for (size_t i = 0; i < table.getSize(); ++i) {
        Support_Bloc* mounted = supportOf(table[i].driver);
        // Entries with the same identity are skipped, so a support mounted as itself does not
        // count as mounted elsewhere.
        if (mounted == nullptr || mounted->getIdentity().equals(support->getIdentity()))
            continue;
        for (size_t n = 0; n < names.getSize(); ++n)
            if (mounted->hasName(names[n])) {
                setError(kWrapperMountedElsewhere);
                if (holder != nullptr)
                    *holder = table[i].driver->acquire();
                return true;
            }
    }
    return false;
}

bool IO_Wrapper::isSupportBusy(Support_Bloc* support, bool ignoreOwnIdentity)
{
    // Tests run in order and stop at the first true one, whose error stays set; a support already
    // in use is not checked against the mount table or the system.
    return isSupportInUse(support, ignoreOwnIdentity) || isSupportMountedElsewhere(support, nullptr)
           || isSupportSystemMounted(support);
}
