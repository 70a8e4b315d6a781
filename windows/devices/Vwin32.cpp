// Vwin32.cpp -- the vwin32 channel, the disk reset and the CHS transfers.
#include "windows/devices/Vwin32.h"

#include <cstring>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "host/TransferLimits.h"
#include "imaging/supports/ChsRules.h"
#include "windows/devices/DeviceMessages.h"
#include "host/PowerControl.h"
#include "windows/devices/HostDeviceCalls.h"

// Stays INVALID_HANDLE_VALUE on NT, so any interrupt called there ends the program in
// callDosInterrupt.
HANDLE vwin32Handle = INVALID_HANDLE_VALUE;

const unsigned kBiosDiskInterrupt = 0x13;
const int kTries = 3;

void openVwin32()
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    if (!calls->isWindowsNT())
        vwin32Handle = calls->createFile("\\\\.\\vwin32", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    // Registered on NT too; closeVwin32 does nothing for a handle that was never opened.
    registerExitFunction(closeVwin32);
}

void closeVwin32()
{
    if (vwin32Handle != INVALID_HANDLE_VALUE)
        currentHostDeviceCalls()->closeHandle(vwin32Handle);
    // Reset after closing, so a second call does nothing.
    vwin32Handle = INVALID_HANDLE_VALUE;
}

// The whole 32-bit EAX is tested, so stray upper bits give 0: 0x4408 gives the DOS ioctl code,
// 0x7305 the drive-information code, and 0x4412 or 0x00014408 give 0.
DWORD vwin32ControlCode(unsigned interrupt, uint32_t eax)
{
    switch (interrupt) {
    case 0x13:
        return kVwin32BiosDisk;
    case 0x25:
        return kVwin32AbsoluteRead;
    case 0x26:
        return kVwin32AbsoluteWrite;
    case 0x21:
        if (eax >= 0x4400 && eax <= 0x4411)
            return kVwin32DosIoctl;
        if (eax >= 0x7300 && eax <= 0x730F)
            return kVwin32DriveInfo;
        return 0;
    default:
        return 0;
    }
}

void callDosInterrupt(unsigned interrupt, T_DiocRegisters* registers)
{
    DWORD code = vwin32ControlCode(interrupt, registers->eax);
    if (code != 0 && vwin32Handle != INVALID_HANDLE_VALUE) {
        // Clears the carry before the call, so a carry found afterwards was set by the interrupt;
        // the one block serves as both input and output.
        registers->flags = 0;
        if (currentHostDeviceCalls()->control(vwin32Handle, code, registers, sizeof(*registers), registers,
                                              sizeof(*registers), nullptr))
            return;
    }
    // Reached for an interrupt without control code, a missing channel or a refused control
    // request; only a completed call returns.
    fatalError(messageText(msgVwin32CallFailed), kFatalCallTree, 1);
}

void resetDiskDrive(DeviceHandle device)
{
    if (currentHostDeviceCalls()->isWindowsNT())
        return;
    T_DiocRegisters registers;
    memset(&registers, 0, sizeof(registers));
    registers.edx = device.drive;             // AH=00h, DL = the drive
    callDosInterrupt(kBiosDiskInterrupt, &registers);
    pauseMilliseconds(500);
}

// The registers of a CHS transfer: AH the function, AL the count.
static void setChsRegisters(T_DiocRegisters* registers, uint8_t function, DeviceHandle device,
                            Support_Bloc::T_Chs position, uint8_t count, const void* buffer)
{
    memset(registers, 0, sizeof(*registers));
    // Function 0x02 with count 5 gives EAX 0x0205.
    registers->eax = ((uint32_t)function << 8) | count;
    registers->ecx = packChsCylinderSector(position.sector, position.cylinder);
    // Head 1 on drive 0x80 gives EDX 0x0180.
    registers->edx = ((uint32_t)position.head << 8) | device.drive;
    registers->ebx = realModeAddress(buffer);
}

static bool refusesChsTransfer(uint8_t count, uint16_t sectorSize)
{
    // A count above one transfer's sectors, or any call on NT, is refused before any register is
    // set.
    return count > sectorsPerTransfer(sectorSize) || currentHostDeviceCalls()->isWindowsNT();
}

bool readSectorsChs(DeviceHandle device, Support_Bloc::T_Chs position, uint8_t count, uint16_t sectorSize,
                    void* buffer)
{
    bool done = false;
    if (!refusesChsTransfer(count, sectorSize)) {
        // Stops at the first clear carry; a failure resets the drive even on the third try, so at
        // most three reads and three resets.
        for (int tries = 0; tries < kTries && !done; ++tries) {
            T_DiocRegisters registers;
            setChsRegisters(&registers, 0x02, device, position, count, buffer);
            callDosInterrupt(kBiosDiskInterrupt, &registers);
            done = !carrySet(registers);
            if (!done)
                resetDiskDrive(device);
        }
    }
    // One unreadable sector reads as zeros, so a copy goes on past it.
    if (!done && count == 1)
        memset(buffer, 0, sectorSize);
    return done;
}

bool writeSectorsChs(DeviceHandle device, Support_Bloc::T_Chs position, uint8_t count, uint16_t sectorSize,
                     const void* data, bool verify)
{
    if (refusesChsTransfer(count, sectorSize))
        return false;
    for (int tries = 0; tries < kTries; ++tries) {
        T_DiocRegisters registers;
        setChsRegisters(&registers, 0x03, device, position, count, data);
        callDosInterrupt(kBiosDiskInterrupt, &registers);
        bool done = !carrySet(registers);
        // The verify runs only after a write that succeeded and reuses the block rebuilt with
        // function 0x04; a failed verify costs a try and a reset like a failed write.
        if (done && verify) {
            setChsRegisters(&registers, 0x04, device, position, count, data);
            callDosInterrupt(kBiosDiskInterrupt, &registers);
            done = !carrySet(registers);
        }
        if (done)
            return true;
        resetDiskDrive(device);
    }
    return false;
}
