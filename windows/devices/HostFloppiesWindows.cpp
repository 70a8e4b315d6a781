// HostFloppiesWindows.cpp -- the Windows side of the floppy drives A: and
// B:: the format of the inserted medium and the opening by number.
#include "imaging/supports/HostFloppies.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "host/DiskLists.h"
#include "host/TransferLimits.h"
#include "imaging/supports/Disquette.h"
#include "imaging/supports/SupportBlocManager.h"
#include "windows/devices/DiskGeometryQuery.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/TransferLimits.h"
#include "windows/devices/Vwin32.h"

namespace {

// The format row of a medium type; -1 for a medium that is no floppy.
int formatOfMedia(MEDIA_TYPE media)
{
    // Rows 0–7 index floppyFormats. Floppy media with no row, including the range F3_120M_512 to
    // F3_32M_512 in the enum's order, map to kOtherFloppyFormat. Any other medium gives -1.
    switch (media) {
    case F5_360_512: return 0;
    case F5_1Pt2_512: return 1;
    case F3_720_512: return 2;
    case F3_1Pt44_512: return 3;
    case F3_2Pt88_512: return 4;
    case F5_320_512: return 5;
    case F5_180_512: return 6;
    case F5_160_512: return 7;
    case F3_20Pt8_512:
    case F5_320_1024:
        return kOtherFloppyFormat;
    default:
        return media >= F3_120M_512 && media <= F3_32M_512 ? kOtherFloppyFormat : -1;
    }
}

// The row of a BIOS drive type (INT 13h AH=08h, BL); -1 for none.
int formatOfBiosType(uint8_t type)
{
    // Types 5 and 6 share row 4; type 0x10 has no row of its own.
    switch (type) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5:
    case 6:
        return 4;
    case 0x10: return kOtherFloppyFormat;
    default: return -1;
    }
}

Disquette* openNtFloppy(uint8_t n)
{
    // This builds "\\.\A:" for n 0, "\\.\B:" for n 1, and so on.
    char path[] = { '\\', '\\', '.', '\\', (char)('A' + n), ':', '\0' };
    HostDeviceCalls* calls = currentHostDeviceCalls();
    // Access 0 opens the drive for queries only; the handle is closed again once the format has
    // been read.
    HANDLE handle = calls->createFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    T_FloppyParameters parameters;
    int format = kOtherFloppyFormat;
    // A drive whose medium cannot be read now is still listed: the open
    // reads the format again.
    if (!readFloppyFormat(deviceOfHandle(handle, 0), &parameters, &format)) {
        format = kOtherFloppyFormat;
        parameters = T_FloppyParameters{ 1, 1, 1, 512, 1 };
    }
    calls->closeHandle(handle);
    // The Disquette is built from n and the numbers alone, since the handle is already closed.
    return new Disquette(n, (uint16_t)parameters.sectorSize, parameters.sectorsPerTrack, parameters.heads,
                         parameters.tracks, format);
}

Disquette* openBiosFloppy(uint8_t n)
{
    T_DiocRegisters registers;
    memset(&registers, 0, sizeof(registers));
    // AH=08h selects the drive parameter query, and DL holds the drive number n.
    registers.eax = 0x0800;
    registers.edx = n;
    callDosInterrupt(0x13, &registers);
    // DL comes back as the count of floppy drives, so n must be below it. For example, with one
    // drive, n 1 gives 1 <= 1, which is refused.
    if (carrySet(registers) || (registers.edx & 0xFF) <= n)
        return nullptr;
    int format = formatOfBiosType((uint8_t)registers.ebx);
    if (format < 0)
        return nullptr;
    // CX: cylinder bits 0-7 in CH, bits 8-9 in CL's top bits, sectors in
    // CL's low six bits.
    uint32_t cx = registers.ecx & 0xFFFF;
    uint32_t sectors = cx & 0x3F;
    // Worked example: CX 0x4F12 gives 0x12 = 18 sectors and (0x4F | 0) + 1 = 80 cylinders, and DH
    // 1 gives 2 heads.
    uint32_t cylinders = ((cx >> 8) | ((cx & 0xC0) << 2)) + 1;
    uint32_t heads = ((registers.edx >> 8) & 0xFF) + 1;
    if (format != kOtherFloppyFormat) {
        const T_FloppyFormat& row = floppyFormats[format];
        // A format with a row is accepted only when the BIOS dimensions match that row exactly.
        if (sectors != row.sectorsPerTrack || cylinders != row.tracks || heads != row.heads)
            return nullptr;
    } else if (sectors == 0) {
        return nullptr;
    }
    return new Disquette(n, 512, sectors, heads, cylinders, format);
}

}  // namespace

bool readFloppyFormat(DeviceHandle device, T_FloppyParameters* parameters, int* formatIndex)
{
    // The outputs are set before the first return, so every failure leaves zeroed parameters and
    // kOtherFloppyFormat.
    memset(parameters, 0, sizeof(*parameters));
    *formatIndex = kOtherFloppyFormat;
    DISK_GEOMETRY geometry;
    if (!queryGeometry(systemHandleOf(device), &geometry))
        return false;
    int format = formatOfMedia(geometry.MediaType);
    if (format < 0)
        return false;
    uint64_t cylinders = (uint64_t)geometry.Cylinders.QuadPart;
    if (format != kOtherFloppyFormat) {
        const T_FloppyFormat& row = floppyFormats[format];
        // A known format must match its row exactly, including 512-byte sectors.
        if (cylinders != row.tracks || geometry.TracksPerCylinder != row.heads ||
            geometry.SectorsPerTrack != row.sectorsPerTrack || geometry.BytesPerSector != 512)
            return false;
    } else if (cylinders > 1024 || geometry.TracksPerCylinder > 256 || geometry.SectorsPerTrack > 63 ||
               !isUsableSectorSize(geometry.BytesPerSector) ||
               geometry.SectorsPerTrack > sectorsPerTransfer(geometry.BytesPerSector)) {
        // Other formats must fit 1024 cylinders, 256 heads and 63 sectors, have a usable sector
        // size, and keep a whole track within one transfer.
        return false;
    }
    parameters->sectorsPerTrack = geometry.SectorsPerTrack;
    parameters->heads = geometry.TracksPerCylinder;
    parameters->tracks = (uint32_t)cylinders;
    parameters->sectorSize = geometry.BytesPerSector;
    // Total sectors of the medium, for example 80 × 2 × 18 = 2880.
    parameters->size = (uint32_t)(cylinders * geometry.TracksPerCylinder * geometry.SectorsPerTrack);
    *formatIndex = format;
    deviceAlignment(systemHandleOf(device), geometry.BytesPerSector);
    return true;
}

Disquette* openFloppyByIndex(uint8_t n)
{
    char name[] = { (char)('A' + n), ':', '\0' };
    // Refused when n is 32 or more, or when the letter's name is already in use.
    if (n >= 32 || SupportBlocManager::isPathInUse(name))
        return nullptr;
    Support_Bloc* live = SupportBlocManager::getOpened(
        Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityFloppy, n));
    if (live != nullptr) {
        Disquette* floppy = dynamic_cast<Disquette*>(live);
        if (floppy != nullptr)
            return floppy;
        // Unlike openDiskByIndex, a support of the wrong type is released and a new floppy is
        // still opened.
        live->release(0);
    }
    return currentHostDeviceCalls()->isWindowsNT() ? openNtFloppy(n) : openBiosFloppy(n);
}
