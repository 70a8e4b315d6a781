// HostFloppiesLinux.cpp -- the Linux side of the machine's floppy drives:
// the format their driver reports and their opening by number.
#include "imaging/supports/HostFloppies.h"

#include <cstring>
#include <fcntl.h>
#include <linux/fd.h>
#include <unistd.h>

#include "host/DiskLists.h"
#include "imaging/supports/Disquette.h"
#include "imaging/supports/SupportBlocManager.h"
#include "linux/DeviceDescriptor.h"
#include "linux/HostDeviceCalls.h"

namespace {

// The formats that the floppy driver's drive-type names give.
const struct
{
    // name is the driver's drive-type name, compared with its terminating zero; format is an index
    // into floppyFormats.
    const char* name;
    int format;
} kDriveTypes[] = {
    { "d360", 0 }, { "h360", 0 }, { "h1200", 1 }, { "D720", 2 },
    { "h720", 2 }, { "H1440", 3 }, { "E2880", 4 },
};

// The memcmp covers strlen + 1 bytes, so the terminator must match too: a reply of "h360x" does
// not match "h360". Any name not in the table gives kOtherFloppyFormat.
int formatOfDriveType(const char name[16])
{
    for (const auto& type : kDriveTypes)
        if (memcmp(name, type.name, strlen(type.name) + 1) == 0)
            return type.format;
    return kOtherFloppyFormat;
}

// The sector size a floppy_struct describes, in bytes.
uint32_t floppySectorSize(const struct floppy_struct& parameters)
{
    if ((parameters.rate & FD_2M) != 0)
        return 512;
    // FD_2M always gives 512. Otherwise the masked size code, shifted right by 3, has 2 added
    // modulo 8 and shifts 128: code 0 gives 128 << 2 = 512, code 1 gives 1024, and code 6 wraps to
    // 128.
    return 128u << ((((parameters.rate & FD_SIZECODEMASK) >> 3) + 2) % 8);
}

// Our record of the format the driver reports.
T_FloppyParameters recordOf(const struct floppy_struct& reported)
{
    T_FloppyParameters parameters;
    // The fields are copied as the driver gives them; size is checked against sectors times heads
    // times tracks in readFloppyFormat.
    parameters.sectorsPerTrack = reported.sect;
    parameters.heads = reported.head;
    parameters.tracks = reported.track;
    parameters.sectorSize = floppySectorSize(reported);
    parameters.size = reported.size;
    return parameters;
}

}  // namespace

bool readFloppyFormat(DeviceHandle device, T_FloppyParameters* parameters, int* formatIndex)
{
    int descriptor = descriptorOf(device);
    HostDeviceCalls* calls = currentHostDeviceCalls();
    *formatIndex = kOtherFloppyFormat;
    char driveType[16];
    memset(driveType, 0, sizeof(driveType));
    if (calls->control(descriptor, FDGETDRVTYP, driveType) == 0)
        *formatIndex = formatOfDriveType(driveType);
    struct floppy_struct reported;
    memset(&reported, 0, sizeof(reported));
    // Without FDGETPRM there is no format to record, and the floppy is refused.
    if (calls->control(descriptor, FDGETPRM, &reported) != 0)
        return false;
    *parameters = recordOf(reported);

    uint32_t sectorSize = parameters->sectorSize;
    bool fits;
    // For a known drive type the disk must match that format's row exactly. For another type only
    // broad ranges are checked, such as 1..63 sectors and a sector size that is a multiple of 512
    // up to 32768.
    if (*formatIndex != kOtherFloppyFormat) {
        // The disk must be of the drive's own format.
        const T_FloppyFormat& row = floppyFormats[*formatIndex];
        fits = parameters->sectorsPerTrack == row.sectorsPerTrack &&
               parameters->heads == row.heads && parameters->tracks == row.tracks &&
               sectorSize == row.sectorSize;
    } else {
        fits = parameters->sectorsPerTrack >= 1 && parameters->sectorsPerTrack <= 63 &&
               parameters->heads >= 1 && parameters->heads <= 256 && parameters->tracks >= 1 &&
               parameters->tracks <= 1024 && sectorSize >= 512 && sectorSize <= 32768 &&
               sectorSize % 512 == 0;
    }
    if (!fits) {
        // size is set to 0 on a mismatch, so the caller is left with no usable size.
        parameters->size = 0;
        return false;
    }
    // The size must equal the product: 18 sectors times 2 heads times 80 tracks must give 2880. A
    // size of 0 always fails.
    return parameters->size != 0 &&
           (uint64_t)parameters->size ==
               (uint64_t)parameters->sectorsPerTrack * parameters->heads * parameters->tracks;
}

Disquette* openFloppyByIndex(uint8_t n)
{
    const char* path = floppyDeviceName(n);
    // A path that is already in use gives null, before the manager is asked for an open support.
    if (path == nullptr || SupportBlocManager::isPathInUse(path))
        return nullptr;
    Support_Bloc* live = SupportBlocManager::getOpened(
        Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityFloppy, n));
    if (live != nullptr) {
        // An open Disquette is reused; an open support of another class is released, and the drive
        // is then probed again.
        Disquette* floppy = dynamic_cast<Disquette*>(live);
        if (floppy != nullptr)
            return floppy;
        live->release(0);
    }

    // A read-only open is enough for reading the format. The descriptor is closed below whether or
    // not the format was usable.
    int fd = currentHostDeviceCalls()->openDevice(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    T_FloppyParameters parameters;
    memset(&parameters, 0, sizeof(parameters));
    int format = kOtherFloppyFormat;
    Disquette* floppy = nullptr;
    // A Disquette is made only when readFloppyFormat succeeds; otherwise null is returned.
    if (readFloppyFormat(deviceOfDescriptor(fd), &parameters, &format))
        floppy = new Disquette(n, (uint16_t)parameters.sectorSize, parameters.sectorsPerTrack,
                               parameters.heads, parameters.tracks, format);
    // Listed closed: the open for an operation locks the device.
    ::close(fd);
    return floppy;
}
