// HostDevicesWindows.cpp -- the Windows side of a lettered drive as a
// device: the lock of the letter, then the geometry, extent and medium the
// system (NT) or the DOS device parameters (Windows 9x) give.
#include "imaging/supports/HostDevices.h"

#include <windows.h>
#include <winioctl.h>

#include <cctype>
#include <cstring>

#include "imaging/supports/LockManager.h"
#include "imaging/supports/Peripherique_Dos.h"
#include "imaging/supports/SupportBlocManager.h"
#include "windows/devices/DiskGeometryQuery.h"
#include "windows/devices/DriveLetters.h"
#include "windows/devices/DriveLocks.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/PartitionExtent.h"
#include "windows/devices/SectorTransfers.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/TransferLimits.h"
#include "windows/devices/Vwin32.h"
#include "windows/devices/Vwin32Transfers.h"

namespace {

const unsigned kDriveLetterCount = 32;
// The transfer form of NT drives: the handle, whatever the file system.
const int kHandleAccessMode = 2;

// The letter of a drive name ("E:" or "E:\"), 0 for any other path.
char driveLetterOf(const char* path)
{
    if (path == nullptr || path[0] == '\0' || path[1] != ':')
        return 0;
    if (path[2] != '\0' && !(path[2] == '\\' && path[3] == '\0'))
        return 0;
    char letter = (char)toupper((unsigned char)path[0]);
    return letter >= 'A' && (unsigned)(letter - 'A') < kDriveLetterCount ? letter : 0;
}

// The medium byte of a media type, with the BIOS number 0x80 for a disk;
// false for a type that is neither a floppy nor a disk.
bool mediaOf(MEDIA_TYPE media, uint8_t* descriptor, uint8_t* biosDrive)
{
    *biosDrive = 0;
    switch (media) {
    case F5_1Pt2_512:
    case F3_720_512:
        *descriptor = 0xF9;
        return true;
    case F3_1Pt44_512:
    case F3_2Pt88_512:
    case F3_20Pt8_512:
    case F5_320_1024:
        *descriptor = 0xF0;
        return true;
    case F5_360_512: *descriptor = 0xFD; return true;
    case F5_320_512: *descriptor = 0xFF; return true;
    case F5_180_512: *descriptor = 0xFC; return true;
    case F5_160_512: *descriptor = 0xFE; return true;
    case RemovableMedia:
    case FixedMedia:
        *descriptor = 0xF8;
        *biosDrive = 0x80;
        return true;
    default:
        *descriptor = 0xF0;
        return media >= F3_120M_512 && media <= F3_32M_512;
    }
}

// The geometry of the drive: the short extended answer (geometry and
// size only), else the plain one; a sector size of 0 when neither answers.
DISK_GEOMETRY driveGeometry(HANDLE handle)
{
    DISK_GEOMETRY geometry;
    memset(&geometry, 0, sizeof(geometry));
    uint8_t answer[kGeometryExShort];
    memset(answer, 0, sizeof(answer));
    DWORD returned = 0;
    if (currentHostDeviceCalls()->control(handle, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, answer,
                                          sizeof(answer), &returned) &&
        returned >= sizeof(DISK_GEOMETRY))
        memcpy(&geometry, answer, sizeof(geometry));
    if (geometry.BytesPerSector == 0 && !queryGeometry(handle, &geometry))
        geometry.BytesPerSector = 0;
    geometry.BytesPerSector = keptSectorSize(geometry.BytesPerSector);
    return geometry;
}

// The NT drive locked on device: its Peripherique_Dos, or null.
Peripherique_Dos* probeNtDrive(const char* name, DeviceHandle device)
{
    DISK_GEOMETRY geometry = driveGeometry(systemHandleOf(device));
    uint32_t sectorSize = geometry.BytesPerSector;
    if (!isUsableSectorSize(sectorSize))
        return nullptr;
    T_Extent extent = { 0, 0 };
    bool answered = false;
    if (!queryExtentEx(systemHandleOf(device), &extent, &answered) || extent.length / sectorSize == 0) {
        extent.start = 0;
        extent.length = 0;
        if (!queryExtent(systemHandleOf(device), &extent))
            extent.length = 0;
    }
    Peripherique_Dos::T_DeviceGeometry record;
    if (!mediaOf(geometry.MediaType, &record.mediaDescriptor, &record.biosDriveNumber))
        return nullptr;
    uint64_t firstSector = extent.start / sectorSize;
    record.sectorCount = extent.length / sectorSize;
    record.heads = geometry.TracksPerCylinder;
    record.sectorsPerTrack = geometry.SectorsPerTrack;
    // A removable medium without partition: the whole of it.
    if (record.sectorCount == 0)
        record.sectorCount = (uint64_t)geometry.Cylinders.QuadPart * record.heads * record.sectorsPerTrack;
    if (record.sectorCount == 0 || record.heads < 1 || record.heads > 256 || record.sectorsPerTrack < 1 ||
        record.sectorsPerTrack > 63)
        return nullptr;
    deviceAlignment(systemHandleOf(device), sectorSize);
    return new Peripherique_Dos(name, device, kHandleAccessMode, (uint16_t)sectorSize, firstSector, record);
}

// The DOS device parameters of drive letter (INT 21h AX=440Dh), the
// FAT32 form first; false when neither form answers.
bool dosDeviceParameters(char letter, uint8_t parameters[128])
{
    static const uint16_t kForms[] = { 0x4860, 0x0860 };
    for (uint16_t form : kForms) {
        memset(parameters, 0, 128);
        parameters[0] = 5;   // the BPB of the medium, as the drive holds it
        T_DiocRegisters registers;
        memset(&registers, 0, sizeof(registers));
        registers.eax = 0x440D;
        registers.ebx = (uint32_t)(letter - 'A' + 1);
        registers.ecx = form;
        registers.edx = realModeAddress(parameters);
        callDosInterrupt(0x21, &registers);
        if (!carrySet(registers))
            return true;
    }
    return false;
}

uint16_t word(const uint8_t* bytes) { return (uint16_t)(bytes[0] | (bytes[1] << 8)); }
uint32_t dword(const uint8_t* bytes) { return word(bytes) | ((uint32_t)word(bytes + 2) << 16); }

// The Windows 9x drive locked on device: its Peripherique_Dos from the
// BPB the DOS device parameters hold, or null when the BPB is not sound.
Peripherique_Dos* probeDosDrive(const char* name, char letter, DeviceHandle device, bool fat32Form)
{
    uint8_t parameters[128];
    if (!dosDeviceParameters(letter, parameters))
        return nullptr;
    const uint8_t* bpb = parameters + 7;
    uint32_t bytesPerSector = word(bpb);
    uint32_t perCluster = bpb[2];
    uint32_t reserved = word(bpb + 3);
    uint32_t fats = bpb[5];
    uint32_t rootEntries = word(bpb + 6);
    uint32_t total16 = word(bpb + 8);
    uint8_t media = bpb[10];
    uint32_t fatSize = word(bpb + 11);
    uint32_t perTrack = word(bpb + 13);
    uint32_t heads = word(bpb + 15);
    uint32_t hidden = dword(bpb + 17);
    uint32_t total32 = dword(bpb + 21);
    if (fatSize == 0)
        fatSize = dword(bpb + 25);
    uint32_t total = total16 != 0 ? total16 : total32;
    if (!isUsableSectorSize(bytesPerSector) || perTrack < 1 || perTrack > 63 || heads > 255 ||
        perCluster == 0 || (perCluster & (perCluster - 1)) != 0 || perCluster > 128 || reserved == 0 ||
        fats == 0 || media < 0xF0 || fatSize == 0 || total == 0 ||
        (total16 != 0 && total32 != 0 && total16 != total32))
        return nullptr;
    uint64_t rootSectors = ((uint64_t)rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    if (total <= (uint64_t)fatSize * fats + reserved + rootSectors)
        return nullptr;

    Peripherique_Dos::T_DeviceGeometry record;
    record.sectorCount = total;
    record.sectorsPerTrack = perTrack;
    record.heads = heads;
    record.mediaDescriptor = media;
    record.biosDriveNumber = parameters[1] == 5 || media == 0xF8 ? 0x80 : 0;
    int mode = fat32Form ? kDosFat32 : 0;
    setDriveAccessMode(letter, mode);
    return new Peripherique_Dos(name, device, mode, (uint16_t)bytesPerSector, hidden, record);
}

// A remote or substituted drive (INT 21h AX=4409h) is no device of this
// machine's own.
bool isLocalDrive(char letter)
{
    T_DiocRegisters registers;
    memset(&registers, 0, sizeof(registers));
    registers.eax = 0x4409;
    registers.ebx = (uint32_t)(letter - 'A' + 1);
    callDosInterrupt(0x21, &registers);
    return !carrySet(registers) && (registers.edx & 0x1000) == 0 && (registers.edx & 0x8000) == 0;
}

}  // namespace

Support_Bloc* probeBlockDevice(const char* path, const char** refusal)
{
    if (refusal != nullptr)
        *refusal = nullptr;
    char letter = driveLetterOf(path);
    if (letter == 0)
        return nullptr;
    char name[] = { letter, ':', '\0' };
    if (SupportBlocManager::isPathInUse(name))
        return nullptr;
    Support_Bloc* live =
        SupportBlocManager::getOpened(Support_Bloc::T_Identity::ofText(Support_Bloc::kIdentityDevice, name));
    if (live != nullptr) {
        if (dynamic_cast<Peripherique_Dos*>(live) != nullptr)
            return live;
        live->release(0);
    }

    bool nt = currentHostDeviceCalls()->isWindowsNT();
    if (!nt && (!driveLetterExists(letter) || !isLocalDrive(letter)))
        return nullptr;
    DeviceHandle device = noDeviceHandle();
    bool fat32Form = false;
    bool readOnly = false;
    const char* lockRefusal = lockDrive(letter, &device, &fat32Form, &readOnly);
    if (lockRefusal != nullptr) {
        if (refusal != nullptr)
            *refusal = lockRefusal;
        return nullptr;
    }
    Peripherique_Dos* drive = nt ? probeNtDrive(name, device) : probeDosDrive(name, letter, device, fat32Form);
    if (drive == nullptr) {
        LockManager::unlockDeviceByFd(device);
        return nullptr;
    }
    if (readOnly)
        drive->setReadOnly();
    return drive;
}
