// Driver.cpp -- the support uses of a filesystem driver.
#include "filesystems/driver/Driver.h"

#include "imaging/io/IoCodes.h"
#include "imaging/supports/Support_Bloc.h"

Driver::Driver(int kind_, Support_Bloc* support_) : IO_Driver(kind_, true), support(support_)
{
    if (support != nullptr)
        support->acquire(0);
}

Driver::~Driver()
{
    if (support != nullptr)
        support->release(0);
}

IO_Driver* Driver::acquire()
{
    if (support != nullptr)
        support->acquire(0);
    return IO_Driver::acquire();
}

bool Driver::release()
{
    // The driver may be gone after the base release: keep the support.
    Support_Bloc* held = support;
    if (IO_Driver::release())
        return true;
    if (held != nullptr)
        held->release(0);
    return false;
}

Support_Bloc* Driver::getSupport()
{
    return kind >= kDriverFat12 && kind <= kDriverExt2 ? support : nullptr;
}

Support_Bloc* Driver::supportOf(IO_Driver* driver)
{
    return driver != nullptr ? driver->getSupport() : nullptr;
}
