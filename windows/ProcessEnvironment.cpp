// ProcessEnvironment.cpp -- the process environment on Windows: the C
// runtime's copy, which its getenv and putenv keep.
#include "host/ProcessEnvironment.h"

#include <stdlib.h>

const char* const* processEnvironment()
{
    static const char* const none[] = { nullptr };
    return _environ != nullptr ? const_cast<const char* const*>(_environ) : none;
}
