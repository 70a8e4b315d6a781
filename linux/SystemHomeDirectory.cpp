// SystemHomeDirectory.cpp -- Linux has no directory for a marker to record.
#include "host/SystemHomeDirectory.h"

char* systemHomeDirectory()
{
    return nullptr;
}
