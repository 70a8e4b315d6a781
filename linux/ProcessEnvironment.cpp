// ProcessEnvironment.cpp -- the process environment on Linux.
#include "host/ProcessEnvironment.h"

extern char** environ;

const char* const* processEnvironment()
{
    static const char* const none[] = { nullptr };
    return environ != nullptr ? environ : none;
}
