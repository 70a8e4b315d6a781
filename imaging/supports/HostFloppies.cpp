// HostFloppies.cpp -- the formats of the machine's floppy drives, their
// opening by number and the support kind that lists them.
#include "imaging/supports/HostFloppies.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "host/DiskLists.h"
#include "imaging/supports/Disquette.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportKinds.h"
#include "linux/HostDeviceCalls.h"

namespace {

// The formats that the floppy driver's drive-type names give.
const struct
{
    const char* name;
    int format;
} kDriveTypes[] = {
    { "d360", 0 }, { "h360", 0 }, { "h1200", 1 }, { "D720", 2 },
    { "h720", 2 }, { "H1440", 3 }, { "E2880", 4 },
};

int formatOfDriveType(const char name[16])
{
    for (const auto& type : kDriveTypes)
        if (memcmp(name, type.name, strlen(type.name) + 1) == 0)
            return type.format;
    return kOtherFloppyFormat;
}

}  // namespace

uint32_t floppySectorSize(const struct floppy_struct& parameters)
{
    if ((parameters.rate & FD_2M) != 0)
        return 512;
    return 128u << ((((parameters.rate & FD_SIZECODEMASK) >> 3) + 2) % 8);
}

bool readFloppyFormat(int descriptor, struct floppy_struct* parameters, int* formatIndex)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    *formatIndex = kOtherFloppyFormat;
    char driveType[16];
    memset(driveType, 0, sizeof(driveType));
    if (calls->control(descriptor, FDGETDRVTYP, driveType) == 0)
        *formatIndex = formatOfDriveType(driveType);
    if (calls->control(descriptor, FDGETPRM, parameters) != 0)
        return false;

    uint32_t sectorSize = floppySectorSize(*parameters);
    bool fits;
    if (*formatIndex != kOtherFloppyFormat) {
        // The disk must be of the drive's own format.
        const T_FloppyFormat& row = floppyFormats[*formatIndex];
        fits = parameters->sect == row.sectorsPerTrack && parameters->head == row.heads &&
               parameters->track == row.tracks && sectorSize == row.sectorSize;
    } else {
        fits = parameters->sect >= 1 && parameters->sect <= 63 && parameters->head >= 1 &&
               parameters->head <= 256 && parameters->track >= 1 && parameters->track <= 1024 &&
               sectorSize >= 512 && sectorSize <= 32768 && sectorSize % 512 == 0;
    }
    if (!fits) {
        parameters->size = 0;
        return false;
    }
    return parameters->size != 0 &&
           (uint64_t)parameters->size ==
               (uint64_t)parameters->sect * parameters->head * parameters->track;
}

Disquette* openFloppyByIndex(uint8_t n)
{
    const char* path = floppyDeviceName(n);
    if (path == nullptr || SupportBlocManager::isPathInUse(path))
        return nullptr;
    Support_Bloc* live = SupportBlocManager::getOpened(
        Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityFloppy, n));
    if (live != nullptr) {
        Disquette* floppy = dynamic_cast<Disquette*>(live);
        if (floppy != nullptr)
            return floppy;
        live->release(0);
    }

    int fd = currentHostDeviceCalls()->openDevice(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    struct floppy_struct parameters;
    memset(&parameters, 0, sizeof(parameters));
    int format = kOtherFloppyFormat;
    Disquette* floppy = nullptr;
    if (readFloppyFormat(fd, &parameters, &format))
        floppy = new Disquette(n, (uint16_t)floppySectorSize(parameters), parameters.sect,
                               parameters.head, parameters.track, format);
    // Listed closed: the open for an operation locks the device.
    ::close(fd);
    return floppy;
}

void enumerateFloppies(Support_Bloc::T_SupportList& result, bool* selectedByOptions)
{
    if (selectedByOptions != nullptr) {
        OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
        uint8_t n = 0;
        if (options != nullptr && options->getFloppy(&n)) {
            *selectedByOptions = true;
            Disquette* floppy = openFloppyByIndex(n);
            if (floppy != nullptr)
                result.add(floppy);
        }
        return;
    }
    uint8_t count = floppyCount();
    for (uint8_t n = 0; n < count; ++n) {
        Disquette* floppy = openFloppyByIndex(n);
        if (floppy != nullptr)
            result.add(floppy);
    }
}

static void appendStreams(Support_Bloc::T_FluxList& result, const Support_Bloc::T_FluxList& more)
{
    for (size_t i = 0; i < more.getSize(); ++i)
        result.add(more[i]);
}

void findFloppiesForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                            const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                            bool* stop)
{
    bool served = header->supportType == EnTete::kSupportFloppy ||
                  header->supportType == EnTete::kSupportDriveRawFile;
    if (selectedByOptions != nullptr) {
        OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
        uint8_t n = 0;
        if (options == nullptr || !options->getFloppy(&n))
            return;
        *selectedByOptions = true;
        *stop = true;
        if (!served)
            return;
        Disquette* floppy = openFloppyByIndex(n);
        if (floppy != nullptr) {
            appendStreams(result,
                          floppy->buildRestoreStreams(header, limits, selectedByOptions, nullptr));
            floppy->release(0);
        }
        return;
    }
    if (!served)
        return;
    uint8_t count = floppyCount();
    for (uint8_t n = 0; n < count; ++n) {
        Disquette* floppy = openFloppyByIndex(n);
        if (floppy == nullptr)
            continue;
        appendStreams(result, floppy->buildRestoreStreams(header, limits, nullptr, nullptr));
        floppy->release(0);
    }
}

void registerFloppyKind()
{
    SupportKind entry = { enumerateFloppies, findFloppiesForRestore };
    registerSupportKind(Support_Bloc::kIdentityFloppy, entry);
}
