// Vwin32.h -- the vwin32 channel of the Windows 9x family: BIOS and DOS
// interrupts run by the system on behalf of a 32-bit program, and the BIOS
// CHS transfers built on them. On NT the channel is never opened.
#ifndef TARVELKIT_WINDOWS_DEVICES_VWIN32_H
#define TARVELKIT_WINDOWS_DEVICES_VWIN32_H

#include <windows.h>

#include <cstdint>

#include "host/DeviceHandle.h"
#include "imaging/supports/Support_Bloc.h"
#include "windows/devices/Vwin32Records.h"

// The vwin32 device; INVALID_HANDLE_VALUE until opened, and on NT.
extern HANDLE vwin32Handle;

// Opens the device on Windows 9x; on every system registers closeVwin32 on
// the exit-function stack. Called once at start.
void openVwin32();
void closeVwin32();

// The control code that runs the interrupt with that EAX, 0 when none does.
DWORD vwin32ControlCode(unsigned interrupt, uint32_t eax);

// Runs one interrupt; the carry of registers->flags then tells its own
// result. An interrupt without control code, a missing channel or a call
// that vwin32 refuses ends the program.
void callDosInterrupt(unsigned interrupt, T_DiocRegisters* registers);

inline bool carrySet(const T_DiocRegisters& registers)
{
    return (registers.flags & kCarryFlag) != 0;
}

// The 32-bit address that the interrupts take for a buffer.
inline uint32_t realModeAddress(const void* buffer)
{
    return (uint32_t)(uintptr_t)buffer;
}

// INT 13h AH=00h for the drive, then the half second the drive needs;
// nothing on NT.
void resetDiskDrive(DeviceHandle device);

// BIOS CHS transfers of count sectors (three tries, a reset after each
// failure); false on NT and above the sectors of one transfer. A failed
// one-sector read leaves zeros. A write is verified (AH=04h) when verify
// is given.
bool readSectorsChs(DeviceHandle device, Support_Bloc::T_Chs position, uint8_t count,
                    uint16_t sectorSize, void* buffer);
bool writeSectorsChs(DeviceHandle device, Support_Bloc::T_Chs position, uint8_t count,
                     uint16_t sectorSize, const void* data, bool verify);

#endif
