// BlockDevicePath.cpp -- on Windows a device is named by its drive slot:
// one letter, in upper case, or one of the six characters after 'Z', for
// 32 slots from 'A' to the grave accent.
#include "host/BlockDevicePath.h"

#include <cstdlib>

char* canonicalBlockDevicePath(const char* path)
{
    unsigned char slot = (unsigned char)path[0];
    if (slot == '\0' || path[1] != '\0' || slot < 'A' || slot > 'z')
        return nullptr;
    if (slot >= 'a')
        slot = (unsigned char)(slot - 'a' + 'A');
    char* text = (char*)malloc(2);
    if (text == nullptr)
        return nullptr;
    text[0] = (char)slot;
    text[1] = '\0';
    return text;
}
