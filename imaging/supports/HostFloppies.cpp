// HostFloppies.cpp -- the support kind that lists the machine's floppy
// drives (their formats and opening by number are in the platform layer).
#include "imaging/supports/HostFloppies.h"

#include "host/DiskLists.h"
#include "imaging/supports/Disquette.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/SupportKinds.h"

void enumerateFloppies(Support_Bloc::T_SupportList& result, bool* selectedByOptions)
{
    // Only the floppy the options number is tried; when none is numbered nothing is listed and
    // *selectedByOptions stays as the caller set it.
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
    // Drives 0 to count-1 are tried in turn, and a drive that does not open is left out.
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
    // Floppies take floppy images and drive raw files; disks and the device list also accept drive
    // raw files, so several kinds can offer streams for one.
    bool served = header->supportType == EnTete::kSupportFloppy ||
                  header->supportType == EnTete::kSupportDriveRawFile;
    if (selectedByOptions != nullptr) {
        OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
        uint8_t n = 0;
        if (options == nullptr || !options->getFloppy(&n))
            return;
        *selectedByOptions = true;
        *stop = true;
        // *stop is already set, so a numbered floppy ends the search with result empty when
        // floppies do not take this type.
        if (!served)
            return;
        Disquette* floppy = openFloppyByIndex(n);
        if (floppy != nullptr) {
            appendStreams(result,
                          floppy->buildRestoreStreams(header, limits, selectedByOptions, nullptr));
            // Its streams are copied into result first, then the drive's use is given back.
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
        // Each drive is asked with no options pointer, so it makes no selection of its own.
        appendStreams(result, floppy->buildRestoreStreams(header, limits, nullptr, nullptr));
        floppy->release(0);
    }
}

void registerFloppyKind()
{
    SupportKind entry = { enumerateFloppies, findFloppiesForRestore };
    registerSupportKind(Support_Bloc::kIdentityFloppy, entry);
}
