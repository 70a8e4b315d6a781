// SystemErrorText.cpp -- the C runtime's description of an errno value.
#include "host/SystemErrorText.h"

#include <cstring>

const char* systemErrorText(int code)
{
    // The runtime answers every number it does not know with this one text.
    const char* text = code > 0 ? strerror(code) : nullptr;
    return text != nullptr && strcmp(text, "Unknown error") != 0 ? text : nullptr;
}
