// DosDriveMap.cpp -- the logical drive map through vwin32's DOS IOCTL call.
#include "windows/devices/DosDriveMap.h"

#include <windows.h>
#include <cstdint>

// The register block vwin32 exchanges: EBX, EDX, ECX, EAX, EDI, ESI, Flags.
struct T_DosRegisters
{
    uint32_t ebx, edx, ecx, eax, edi, esi, flags;
};
static_assert(sizeof(T_DosRegisters) == 28, "vwin32 register block is 28 bytes");

static const DWORD kDosIoctlCode = 1;

// One INT 21h IOCTL call; false when vwin32 cannot be reached or the carry
// comes back set.
static bool dosIoctl(T_DosRegisters* registers)
{
    HANDLE vwin32 = CreateFileA("\\\\.\\vwin32", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (vwin32 == INVALID_HANDLE_VALUE)
        return false;
    registers->flags = 0;
    DWORD returned = 0;
    BOOL called = DeviceIoControl(vwin32, kDosIoctlCode, registers, sizeof(*registers), registers,
                                  sizeof(*registers), &returned, nullptr);
    CloseHandle(vwin32);
    return called && (registers->flags & 1) == 0;
}

bool getLogicalDriveMap(unsigned drive, unsigned* active)
{
    T_DosRegisters registers = {};
    registers.eax = 0x440E;
    registers.ebx = drive & 0xFF;
    if (!dosIoctl(&registers))
        return false;
    *active = registers.eax & 0xFF;
    return true;
}

bool setLogicalDriveMap(unsigned drive)
{
    T_DosRegisters registers = {};
    registers.eax = 0x440F;
    registers.ebx = drive & 0xFF;
    return dosIoctl(&registers);
}
