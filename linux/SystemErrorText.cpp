// SystemErrorText.cpp -- the C library's description of an errno value.
#include "host/SystemErrorText.h"

#include <cstring>

const char* systemErrorText(int code)
{
    // strerrordesc_np answers null for numbers it does not know, where
    // strerror would make up "Unknown error N".
    return code > 0 ? strerrordesc_np(code) : nullptr;
}
