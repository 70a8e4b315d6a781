// DiskLists.cpp -- the Windows disk and floppy counts. Windows names no
// disk by a path of its own: a disk's names are those of its partitions'
// volumes and devices, found when the disk is made.
#include "host/DiskLists.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/Vwin32.h"

namespace {

// The drives NT opens at most, by number.
const unsigned kMostDisks = 128;

int diskTotal = -1;
int floppyTotal = -1;

// A probing open: nothing is read or written, so no access is asked.
bool devicePathOpens(const char* path)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    HANDLE handle = calls->createFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                      FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    calls->closeHandle(handle);
    return true;
}

// INT 13h AH=08h for floppy drive 0: DL gives the number of drives.
unsigned biosFloppyCount()
{
    T_DiocRegisters registers;
    memset(&registers, 0, sizeof(registers));
    registers.eax = 0x0800;
    registers.edx = 0;
    callDosInterrupt(0x13, &registers);
    unsigned drives = registers.edx & 0xFF;
    return carrySet(registers) || drives >= 128 ? 0 : drives;
}

}  // namespace

// Nothing to free at exit: the counts are asked again after a new start.
void initDiskLists()
{
    diskTotal = -1;
    floppyTotal = -1;
}

uint8_t diskCount()
{
    if (diskTotal >= 0)
        return (uint8_t)diskTotal;
    diskTotal = 0;
    // Windows 9x has no physical-drive paths: its disks are the BIOS's.
    if (!currentHostDeviceCalls()->isWindowsNT())
        return 0;
    // The drives from 0 on: the first that does not open ends the count.
    char path[32];
    for (unsigned n = 0; n < kMostDisks; ++n) {
        snprintf(path, sizeof(path), "\\\\.\\PHYSICALDRIVE%u", n);
        if (!devicePathOpens(path))
            break;
        ++diskTotal;
    }
    return (uint8_t)diskTotal;
}

uint8_t floppyCount()
{
    if (floppyTotal >= 0)
        return (uint8_t)floppyTotal;
    floppyTotal = 0;
    if (!currentHostDeviceCalls()->isWindowsNT()) {
        floppyTotal = (int)biosFloppyCount();
        return (uint8_t)floppyTotal;
    }
    // A: then B:; a missing A: means no floppy drive at all.
    char path[] = "\\\\.\\A:";
    for (char letter = 'A'; letter <= 'B'; ++letter) {
        path[4] = letter;
        if (!devicePathOpens(path))
            break;
        ++floppyTotal;
    }
    return (uint8_t)floppyTotal;
}

const char* diskDeviceName(uint8_t /*n*/)
{
    return nullptr;
}

const char* floppyDeviceName(uint8_t n)
{
    static const char* const kNames[] = { "A:", "B:" };
    return n < floppyCount() && n < 2 ? kNames[n] : nullptr;
}
