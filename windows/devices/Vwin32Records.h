// Vwin32Records.h -- the records that the Windows 9x vwin32 device and the
// BIOS and DOS disk functions behind it exchange with the program. Their
// layouts are fixed by those functions, so each size is checked here.
#ifndef TARVELKIT_WINDOWS_DEVICES_VWIN32_RECORDS_H
#define TARVELKIT_WINDOWS_DEVICES_VWIN32_RECORDS_H

#include <cstdint>

// The register block of one interrupt: filled by the caller, rewritten with
// the results. Bit 0 of flags is the carry: set, the interrupt failed.
struct T_DiocRegisters
{
    uint32_t ebx;
    uint32_t edx;
    uint32_t ecx;
    uint32_t eax;
    uint32_t edi;
    uint32_t esi;
    uint32_t flags;
};
static_assert(sizeof(T_DiocRegisters) == 28, "vwin32 register block");

// The disk address packet of the INT 13h extensions. The buffer is a 32-bit
// address: vwin32 exists only for 32-bit programs.
struct T_DiskAddressPacket
{
    uint8_t size;                 // 16
    uint8_t reserved;
    uint16_t count;
    uint32_t buffer;
    uint64_t first;
};
static_assert(sizeof(T_DiskAddressPacket) == 16, "disk address packet");

#pragma pack(push, 1)
// The packet of the DOS absolute-sector calls (INT 25h/26h, AX=7305h).
struct T_DiskIo
{
    uint32_t first;
    uint16_t count;
    uint32_t buffer;
};

// The answer of INT 13h AH=48h (drive parameters); size is set to 26
// before the call.
struct T_DriveParameters
{
    uint16_t size;
    uint16_t flags;
    uint32_t cylinders;
    uint32_t heads;
    uint32_t sectorsPerTrack;
    uint64_t totalSectors;
    uint16_t bytesPerSector;
};
#pragma pack(pop)
static_assert(sizeof(T_DiskIo) == 10, "DISKIO packet");
static_assert(sizeof(T_DriveParameters) == 26, "drive parameters");

// The vwin32 control codes, one per interrupt family.
enum Vwin32Code
{
    kVwin32DosIoctl = 1,          // INT 21h AX=4400h-4411h
    kVwin32AbsoluteRead = 2,      // INT 25h
    kVwin32AbsoluteWrite = 3,     // INT 26h
    kVwin32BiosDisk = 4,          // INT 13h
    kVwin32DriveInfo = 6          // INT 21h AX=7300h-730Fh
};

const uint32_t kCarryFlag = 1;

#endif
