// DosVolumeLock.cpp -- DOS volume locks through vwin32.
#include "windows/devices/DosVolumeLock.h"

#include <windows.h>

#include <cstring>

#include "windows/devices/DeviceMessages.h"
#include "windows/devices/Vwin32.h"

// Every lock and unlock goes through this DOS interrupt and generic IOCTL function. CX is the
// category ORed with the kind's minor code, so a FAT32 logical lock sends 484Ah and an older one
// sends 084Ah.
const unsigned kDosInterrupt = 0x21;
const uint32_t kGenericIoctl = 0x440D;
const uint32_t kFat32Category = 0x4800;
const uint32_t kOlderCategory = 0x0800;
// The physical kind follows the same rule, from 4Bh to 6Bh.
const uint32_t kUnlockOffset = 0x20;          // 4Ah locks, 6Ah unlocks

// One call of the lock function; the registers keep its answer.
static bool dosLockCall(uint32_t category, uint32_t minor, uint8_t drive, uint32_t level,
                        T_DiocRegisters* registers)
{
    memset(registers, 0, sizeof(*registers));
    registers->eax = kGenericIoctl;
    registers->ecx = category | minor;
    registers->ebx = drive;                     // BH = 0
    registers->edx = level;
    callDosInterrupt(kDosInterrupt, registers);
    return !carrySet(*registers);
}

static const char* refusal(const T_DiocRegisters& registers)
{
    // When the carry is set, DOS leaves its error code in AX, so its low 16 bits become the
    // thread's last error before the message is returned.
    SetLastError(registers.eax & 0xFFFF);
    return messageText(msgDeviceCannotLock);
}

const char* takeDosVolumeLock(DosVolumeKind kind, uint8_t drive, bool* fat32Form)
{
    T_DiocRegisters registers;
    *fat32Form = true;
    if (!dosLockCall(kFat32Category, kind, drive, 0, &registers)) {
        *fat32Form = false;
        if (!dosLockCall(kOlderCategory, kind, drive, 0, &registers))
            return refusal(registers);
    }
    uint32_t category = *fat32Form ? kFat32Category : kOlderCategory;
    // The second call, with 4 in EDX, uses the category the first call succeeded in. If it fails,
    // one unlock undoes the first lock, so nothing stays locked.
    if (!dosLockCall(category, kind, drive, 4, &registers)) {
        T_DiocRegisters unlock;
        dosLockCall(category, kind + kUnlockOffset, drive, 0, &unlock);
        return refusal(registers);
    }
    return nullptr;
}

void releaseDosVolumeLock(DosVolumeKind kind, uint8_t drive, bool fat32Form)
{
    uint32_t category = fat32Form ? kFat32Category : kOlderCategory;
    T_DiocRegisters registers;
    // There is one unlock for each of the two lock calls takeDosVolumeLock made, and neither
    // result is checked.
    dosLockCall(category, kind + kUnlockOffset, drive, 0, &registers);
    dosLockCall(category, kind + kUnlockOffset, drive, 0, &registers);
}
