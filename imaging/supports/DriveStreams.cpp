// DriveStreams.cpp -- streams of floppies and devices.
#include "imaging/supports/DriveStreams.h"

#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Flux_Bloc.h"

// Opens the support and detects its filesystem. When the options chose a stream, only that stream
// is returned and the flag is set. Otherwise the result is the whole support, the filesystem and a
// one-sector boot stream, each only if it was built. The support is released on every path.
Support_Bloc::T_FluxList buildDriveSaveStreams(Support_Bloc* support, bool* selectedByOptions)
{
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    support->ensureOpen();
    bool chosen = false;
    Flux_Bloc* filesystem =
        support->detectFilesystemStream(selectedByOptions != nullptr ? &chosen : nullptr, 0, 1);
    Support_Bloc::T_FluxList streams;
    if (chosen) {
        *selectedByOptions = true;
        if (filesystem != nullptr)
            streams.add(filesystem);
    } else {
        Flux_Bloc* whole = support->canUseStream(EnTete::kTypeWhole, true)
                               ? newFluxBlocComplet(support, true, true, 0)
                               : nullptr;
        if (whole != nullptr)
            streams.add(whole);
        if (filesystem != nullptr)
            streams.add(filesystem);
        // Always one sector of boot-sector type here, unlike a drive raw file, which sizes its
        // boot area by partition type.
        Flux_Bloc* boot = support->buildBootSectorStream(EnTete::kTypeBootSector, 1, true, false);
        if (boot != nullptr)
            streams.add(boot);
    }
    support->releaseOrClose();
    return streams;
}

// A refusal is copied to error and returns an empty list before anything is opened. Otherwise
// error starts out null, and an open failure is tolerated when canUseStream accepts the saved
// type. The restore stream gets a boot area of 1 sector.
Support_Bloc::T_FluxList buildDriveRestoreStreams(Support_Bloc* support,
                                                  const EnTete::T_Header* header,
                                                  const EnTete::T_RestoreLimits* limits,
                                                  const char* refusal, bool sameDescription,
                                                  const char** error)
{
    Support_Bloc::T_FluxList streams;
    if (error != nullptr)
        *error = refusal;
    if (refusal != nullptr)
        return streams;
    const char* openError = support->ensureOpen();
    if (openError != nullptr && !support->canUseStream(header->filesystemType, false)) {
        if (error != nullptr)
            *error = openError;
        // The failure path also releases, pairing with ensureOpen.
        support->releaseOrClose();
        return streams;
    }
    Flux_Bloc* stream = support->buildRestoreStream(*header, sameDescription, limits, 1, error);
    if (stream != nullptr)
        streams.add(stream);
    support->releaseOrClose();
    return streams;
}
