// DosDriveMap.cpp -- the logical drive map through the DOS IOCTL calls of
// the vwin32 channel.
#include "windows/devices/DosDriveMap.h"

#include "windows/devices/Vwin32.h"

// INT 21h AX=function with BL = drive; false when the carry comes back set.
static bool driveMapCall(uint32_t function, unsigned drive, T_DiocRegisters* registers)
{
    *registers = T_DiocRegisters();
    registers->eax = function;
    registers->ebx = drive & 0xFF;
    callDosInterrupt(0x21, registers);
    return !carrySet(*registers);
}

bool getLogicalDriveMap(unsigned drive, unsigned* active)
{
    T_DiocRegisters registers;
    if (!driveMapCall(0x440E, drive, &registers))
        return false;
    *active = registers.eax & 0xFF;
    return true;
}

bool setLogicalDriveMap(unsigned drive)
{
    T_DiocRegisters registers;
    return driveMapCall(0x440F, drive, &registers);
}
