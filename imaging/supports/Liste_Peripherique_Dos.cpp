// Liste_Peripherique_Dos.cpp -- the device list: its children, texts and
// the restore streams of its devices.
#include "imaging/supports/Liste_Peripherique_Dos.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "host/DeviceList.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/SupportHelpTexts.h"
#include "imaging/supports/SupportMessages.h"

Liste_Peripherique_Dos::Liste_Peripherique_Dos()
{
    // Rebuilds the identity as the device-list kind while keeping the serial already in it.
    identity = T_Identity::ofSerial(kIdentityDeviceList, identity.value.serial);
}

Liste_Peripherique_Dos* Liste_Peripherique_Dos::getDeviceList()
{
    // The creation use is never given back: the list lives for the run.
    static Liste_Peripherique_Dos* list = new Liste_Peripherique_Dos();
    // The static is made only once; each call then takes one more use for its caller, so each
    // getDeviceList must be matched by release(0).
    list->acquireConst(0);
    return list;
}

// Returns this typed as the list, so callers keep the derived type; the use itself is counted by
// acquireConst.
Liste_Peripherique_Dos* Liste_Peripherique_Dos::acquire(unsigned flags)
{
    acquireConst(flags);
    return this;
}

const Liste_Peripherique_Dos* Liste_Peripherique_Dos::acquireConst(unsigned flags) const
{
    Support_Bloc::acquireConst(flags);
    return this;
}

Support_Bloc::T_SupportList Liste_Peripherique_Dos::listChildren(bool* selectedByOptions)
{
    T_SupportList result;
    // Unlike enumerateDevices, this sets *selectedByOptions to false first, so it reads true only
    // when the options name a path.
    if (selectedByOptions != nullptr) {
        *selectedByOptions = false;
        char* path = optionsDevicePath();
        if (path != nullptr) {
            *selectedByOptions = true;
            Support_Bloc* device = probeBlockDevice(path);
            if (device != nullptr)
                result.add(device);
            free(path);
            // A named path replaces the whole list, even when it does not probe and result ends up
            // empty.
            return result;
        }
    }
    // Every name on the host's list is probed, and names that do not probe are dropped without any
    // message.
    size_t count = listDevices();
    for (size_t i = 0; i < count; ++i) {
        Support_Bloc* device = probeBlockDevice(deviceName(i));
        if (device != nullptr)
            result.add(device);
    }
    return result;
}

char* Liste_Peripherique_Dos::getText(int kind)
{
    switch (kind) {
    case 0:
        return duplicateString(messageText(msgDeviceListTitle));
    case 1:
        // Kind 1 gives a drive-letter line or a device line, depending on what the host's list
        // holds.
        return duplicateString(
            messageText(deviceListHoldsDriveLetters() ? msgDriveListLine : msgDeviceListLine));
    case 7:
        return duplicateString(messageText(msgElementSourceChoice));
    case 8:
        return duplicateString(messageText(msgElementList));
    case 9:
        return duplicateString(messageText(msgDeviceListHeading));
    case 16:
        return duplicateString(messageText(helpDeviceListChoice));
    default:
        return Support_Bloc::getText(kind);
    }
}

Support_Bloc::T_FluxList Liste_Peripherique_Dos::buildRestoreStreams(
    const EnTete::T_Header* header, const EnTete::T_RestoreLimits* limits,
    bool* selectedByOptions, const char** error)
{
    T_FluxList result;
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    // Given any error pointer, the list refuses to be a destination itself: it returns no streams
    // and the not-same-type message.
    if (error != nullptr) {
        *error = messageText(msgSupportNotSameType);
        return result;
    }
    // Only device images and drive raw files go to devices; any other type gives an empty list
    // with no message.
    if (header->supportType != EnTete::kSupportDevice &&
        header->supportType != EnTete::kSupportDriveRawFile)
        return result;

    // path can be non-null only when selectedByOptions is, so the dereference below always has its
    // pointer.
    char* path = selectedByOptions != nullptr ? optionsDevicePath() : nullptr;
    if (path != nullptr) {
        *selectedByOptions = true;
        Support_Bloc* device = probeBlockDevice(path);
        free(path);
        if (device != nullptr) {
            T_FluxList streams = device->buildRestoreStreams(header, limits, selectedByOptions,
                                                             nullptr);
            for (size_t i = 0; i < streams.getSize(); ++i)
                result.add(streams[i]);
            device->release(0);
        }
        return result;
    }
    size_t count = listDevices();
    for (size_t i = 0; i < count; ++i) {
        Support_Bloc* device = probeBlockDevice(deviceName(i));
        if (device == nullptr)
            continue;
        // Here selectedByOptions, when given, is already false and is passed down to each device
        // unchanged.
        T_FluxList streams = device->buildRestoreStreams(header, limits, selectedByOptions, nullptr);
        for (size_t j = 0; j < streams.getSize(); ++j)
            result.add(streams[j]);
        device->release(0);
    }
    return result;
}
