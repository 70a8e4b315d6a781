// FloppyMedia.cpp -- media descriptors by floppy size, the same on every system.
#include "host/FloppyMedia.h"

struct T_FloppyMedium
{
    uint64_t sectorCount;
    uint8_t descriptor;
};

static const T_FloppyMedium kMedia[] = {
    {  320, 0xFE },   // 160 KiB
    {  360, 0xFC },   // 180 KiB
    {  640, 0xFF },   // 320 KiB
    {  720, 0xFD },   // 360 KiB
    { 1440, 0xF9 },   // 720 KiB
    { 2400, 0xF9 },   // 1.2 MiB
    { 2880, 0xF0 },   // 1.44 MiB
    { 5760, 0xF0 },   // 2.88 MiB
};

uint8_t mediaDescriptorFromSectorCount(uint64_t sectorCount, uint8_t defaultDescriptor)
{
    for (const T_FloppyMedium& medium : kMedia)
        if (medium.sectorCount == sectorCount)
            return medium.descriptor;
    return defaultDescriptor;
}
