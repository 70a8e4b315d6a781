// HostDevices.cpp -- the support kind of the device list (probing a block
// device by path is in the platform layer).
#include "imaging/supports/HostDevices.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/Liste_Peripherique_Dos.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportKinds.h"

namespace {

// Copies each stream of more onto the end of result, in order; more itself is left unchanged.
void appendStreams(Support_Bloc::T_FluxList& result, const Support_Bloc::T_FluxList& more)
{
    for (size_t i = 0; i < more.getSize(); ++i)
        result.add(more[i]);
}

// True only for the two header types the device list restores onto: a device image and a drive raw
// file.
bool servesSupportType(int type)
{
    return type == EnTete::kSupportDevice || type == EnTete::kSupportDriveRawFile;
}

}  // namespace

char* optionsDevicePath()
{
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    const char* named = nullptr;
    // No options object, no device named and a null name all give null, so callers treat them
    // alike as no selection.
    if (options == nullptr || !options->getDevice(&named) || named == nullptr)
        return nullptr;
    char* path = duplicateString(named);
    // The copy is made absolute through its address; whatever comes back belongs to the caller,
    // who frees it.
    IO_Wrapper::makeAbsolutePath(&path);
    return path;
}

const char* optionsDeviceRefusal()
{
    char* path = optionsDevicePath();
    if (path == nullptr)
        return nullptr;
    const char* refusal = nullptr;
    // The device is probed only to learn the lock's answer: a device that probes is given straight
    // back, and the refusal, null when it probed, is returned.
    Support_Bloc* device = probeBlockDevice(path, &refusal);
    if (device != nullptr)
        device->release(0);
    free(path);
    return refusal;
}

void enumerateDevices(Support_Bloc::T_SupportList& result, bool* selectedByOptions)
{
    // When options are asked for but name no path, nothing is listed, not even the device list,
    // and *selectedByOptions keeps the caller's value.
    if (selectedByOptions != nullptr) {
        char* path = optionsDevicePath();
        if (path == nullptr)
            return;
        *selectedByOptions = true;
        Support_Bloc* device = probeBlockDevice(path);
        if (device != nullptr)
            result.add(device);
        free(path);
        return;
    }
    // Without options the one entry is the shared device list, carrying the use getDeviceList took
    // for the caller.
    result.add(Liste_Peripherique_Dos::getDeviceList());
}

void findDevicesForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                           const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                           bool* stop)
{
    bool served = servesSupportType(header->supportType);
    if (selectedByOptions != nullptr) {
        char* path = optionsDevicePath();
        if (path == nullptr)
            return;
        *selectedByOptions = true;
        *stop = true;
        Support_Bloc* device = served ? probeBlockDevice(path) : nullptr;
        if (device != nullptr) {
            appendStreams(result,
                          device->buildRestoreStreams(header, limits, selectedByOptions, nullptr));
            device->release(0);
        }
        free(path);
        return;
    }
    if (!served)
        return;
    Liste_Peripherique_Dos* list = Liste_Peripherique_Dos::getDeviceList();
    // The list is asked with no options pointer, so it goes through every device of the host's
    // list; its use is given back afterwards.
    appendStreams(result, list->buildRestoreStreams(header, limits, nullptr, nullptr));
    list->release(0);
}

void registerDeviceListKind()
{
    SupportKind entry = { enumerateDevices, findDevicesForRestore };
    registerSupportKind(Support_Bloc::kIdentityDeviceList, entry);
}
