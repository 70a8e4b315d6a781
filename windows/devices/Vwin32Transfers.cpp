// Vwin32Transfers.cpp -- extended BIOS and DOS absolute-sector transfers.
#include "windows/devices/Vwin32Transfers.h"

#include <cstring>

#include "host/TransferLimits.h"
#include "windows/devices/Vwin32.h"

const unsigned kBiosDiskInterrupt = 0x13;
const unsigned kDosInterrupt = 0x21;
const unsigned kAbsoluteRead = 0x25;
const unsigned kAbsoluteWrite = 0x26;
const int kTries = 3;
const uint8_t kFunctionNotSupported = 0x01;   // AH after a refused function
const uint16_t kWrongCallForm = 0x0207;       // AX: the call form does not fit

static uint8_t resultAh(const T_DiocRegisters& registers)
{
    return (uint8_t)(registers.eax >> 8);
}

// One extended call: AH the function, AL its value, DL the drive, ESI the
// packet. True when the carry came back clear.
static bool extendedCall(uint8_t function, uint8_t value, DeviceHandle device, T_DiskAddressPacket* packet,
                         T_DiocRegisters* registers)
{
    memset(registers, 0, sizeof(*registers));
    registers->eax = ((uint32_t)function << 8) | value;
    registers->edx = device.drive;
    registers->esi = realModeAddress(packet);
    callDosInterrupt(kBiosDiskInterrupt, registers);
    return !carrySet(*registers);
}

static T_DiskAddressPacket addressPacket(uint64_t first, uint32_t count, const void* buffer)
{
    T_DiskAddressPacket packet;
    packet.size = sizeof(packet);
    packet.reserved = 0;
    packet.count = (uint16_t)count;
    packet.buffer = realModeAddress(buffer);
    packet.first = first;
    return packet;
}

bool biosDiskReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                         void* buffer)
{
    bool done = false;
    if (count <= sectorsPerTransfer(sectorSize)) {
        T_DiskAddressPacket packet = addressPacket(first, count, buffer);
        for (int tries = 0; tries < kTries && !done; ++tries) {
            T_DiocRegisters registers;
            done = extendedCall(0x42, 0, device, &packet, &registers);
            if (!done)
                resetDiskDrive(device);
        }
    }
    if (!done && count == 1)
        memset(buffer, 0, sectorSize);
    return done;
}

// Each try writes (AH=43h), with the disk's write-with-verify value when
// the user wants verification and the disk has one, else plainly and then
// verifies (AH=44h). A disk that refuses the value falls back to the plain
// form without losing a try; one that lacks AH=44h writes unverified from
// then on.
bool biosDiskWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                          const void* data, bool verify, uint8_t* writeVerifyMode)
{
    if (count > sectorsPerTransfer(sectorSize))
        return false;
    T_DiskAddressPacket packet = addressPacket(first, count, data);
    int tries = 0;
    while (tries < kTries) {
        uint8_t& mode = *writeVerifyMode;
        uint8_t value = verify && mode != kVerifyUnavailable ? mode : 0;
        T_DiocRegisters registers;
        bool written = extendedCall(0x43, value, device, &packet, &registers);
        if (written) {
            if (mode != kWriteThenVerify || !verify)
                return true;
            if (extendedCall(0x44, 0, device, &packet, &registers))
                return true;
            if (resultAh(registers) == kFunctionNotSupported)
                mode = kVerifyUnavailable;
        }
        resetDiskDrive(device);
        if (!written && verify && (mode == 1 || mode == 2) && resultAh(registers) == kFunctionNotSupported)
            mode = kWriteThenVerify;
        else
            ++tries;
    }
    return false;
}

// The DOS absolute-sector calls for drive letter device.drive: the
// register form reaches sectors 0-65535 only, the packet form fits the
// partitions below 2 GiB, AX=7305h every FAT32 one. A drive that answers
// 0207h (the form does not fit the partition) moves to the next form and
// keeps it for the run.
static bool dosDriveTransfer(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                             void* buffer, int* accessMode, bool writing)
{
    if (count > sectorsPerTransfer(sectorSize) || first > 0xFFFFFFFEu || first + count > 0xFFFFFFFFu)
        return false;
    if (*accessMode == kDosRegisters && (first > 0xFFFF || first + count > 0xFFFF))
        *accessMode = kDosPacket;
    uint32_t driveIndex = (uint8_t)(device.drive - 'A');
    T_DiskIo packet;
    packet.first = (uint32_t)first;
    packet.count = (uint16_t)count;
    packet.buffer = realModeAddress(buffer);
    for (;;) {
        T_DiocRegisters registers;
        memset(&registers, 0, sizeof(registers));
        unsigned interrupt = writing ? kAbsoluteWrite : kAbsoluteRead;
        if (*accessMode == kDosRegisters) {
            registers.eax = driveIndex;
            registers.ecx = count;
            registers.edx = (uint32_t)first;
            registers.ebx = realModeAddress(buffer);
        } else if (*accessMode == kDosPacket) {
            registers.eax = driveIndex;
            registers.ecx = 0xFFFF;
            registers.ebx = realModeAddress(&packet);
        } else {
            interrupt = kDosInterrupt;
            registers.eax = 0x7305;
            registers.ecx = 0xFFFF;
            registers.edx = driveIndex + 1;
            registers.ebx = realModeAddress(&packet);
            registers.esi = writing ? 1 : 0;
        }
        callDosInterrupt(interrupt, &registers);
        if (!carrySet(registers))
            return true;
        if ((registers.eax & 0xFFFF) != kWrongCallForm || *accessMode >= kDosFat32)
            return false;
        ++*accessMode;
    }
}

bool dosDriveReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                         void* buffer, int* accessMode)
{
    bool done = dosDriveTransfer(device, first, count, sectorSize, buffer, accessMode, false);
    if (!done && count == 1)
        memset(buffer, 0, sectorSize);
    return done;
}

bool dosDriveWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                          const void* data, int* accessMode)
{
    // The write calls take the buffer's address only; nothing is written
    // into it.
    return dosDriveTransfer(device, first, count, sectorSize, const_cast<void*>(data), accessMode, true);
}
