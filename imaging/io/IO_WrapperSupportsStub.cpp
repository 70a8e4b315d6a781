// IO_WrapperSupportsStub.cpp -- stand-in until block supports exist: the
// mount table's drivers work on no support, so nothing is busy, shared or
// mounted by the host. Removed once supports land.
#include "imaging/io/IO_Wrapper.h"

Support_Bloc* IO_Wrapper::supportOf(IO_Driver* /*driver*/)
{
    return nullptr;
}

void IO_Wrapper::tellMountName(IO_Driver* /*driver*/, uint32_t /*mountNumber*/, bool /*add*/)
{
}

int IO_Wrapper::refusalOfHostDevice(const char* /*device*/)
{
    return kWrapperNoError;
}

bool IO_Wrapper::supportHasName(IO_Driver* /*driver*/, const char* /*device*/)
{
    return false;
}

char* IO_Wrapper::firstSupportName(IO_Driver* /*driver*/)
{
    return nullptr;
}

bool IO_Wrapper::isSupportInUse(Support_Bloc* /*support*/, bool /*ignoreOwnIdentity*/)
{
    clearError();
    return false;
}

bool IO_Wrapper::isSupportMountedElsewhere(Support_Bloc* /*support*/, IO_Driver** holder)
{
    clearError();
    if (holder != nullptr)
        *holder = nullptr;
    return false;
}

bool IO_Wrapper::isSupportSystemMounted(Support_Bloc* /*support*/)
{
    clearError();
    return false;
}

bool IO_Wrapper::isSupportBusy(Support_Bloc* support, bool ignoreOwnIdentity)
{
    return isSupportInUse(support, ignoreOwnIdentity) || isSupportMountedElsewhere(support, nullptr)
           || isSupportSystemMounted(support);
}
