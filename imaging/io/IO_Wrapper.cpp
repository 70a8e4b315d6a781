// IO_Wrapper.cpp -- the mount table. Until the table lands, the support
// entry points answer as an empty table does.
#include "imaging/io/IO_Wrapper.h"

#include "foundation/FormatAllocated.h"
#include "foundation/NameCompare.h"
#include "imaging/supports/SupportBlocManager.h"

void IO_Wrapper::notifyModification()
{
}

char* IO_Wrapper::deviceOfPath(const char* /*path*/)
{
    return nullptr;
}

bool IO_Wrapper::isSupportMountedElsewhere(Support_Bloc* /*support*/, IO_Driver** out)
{
    if (out != nullptr)
        *out = nullptr;
    return false;
}

bool IO_Wrapper::isSupportInUse(Support_Bloc* support, bool ignoreOwnIdentity)
{
    return SupportBlocManager::conflicts(support, ignoreOwnIdentity);
}

char* IO_Wrapper::makeMountPath(uint32_t mountNumber)
{
    return formatAllocated("//%u", (unsigned)mountNumber);
}

bool IO_Wrapper::isSamePath(const char* path1, const char* path2)
{
    if (path1 == nullptr || path2 == nullptr)
        return false;
    return compareNames(path1, path2, false);
}
