// PartitionWindows.cpp -- the Windows side of a partition: its drive
// letter as its host name, and its volumes locked while it is open.
#include "imaging/supports/Partition.h"

#include "windows/devices/DeviceMessages.h"
#include "windows/devices/SystemVersions.h"

namespace {

// Before XP the volume of an extended partition cannot be opened at all.
bool isUnreachableExtended(const Partition* partition)
{
    return partition->isExtended() && !isWindowsXpOrLater();
}

}  // namespace

const char* Partition::hostDeviceName() const
{
    if (isExtended())
        return nullptr;
    const char* letterName = nullptr;
    for (size_t i = 0; i < names.getSize(); ++i) {
        if (!ownNames[i])
            return nullptr;
        if (names[i][0] != '\0' && names[i][1] == ':') {
            if (letterName != nullptr)
                return nullptr;   // two letters: neither is the partition's own
            letterName = names[i];
        }
    }
    return letterName;
}

const char* Partition::open()
{
    const char* refusal = Support_Bloc::open();
    if (refusal != nullptr)
        return refusal;
    if (isUnreachableExtended(this))
        return messageText(msgExtendedUnreachable);
    return lockHostDevices(0);
}

void Partition::close()
{
    if (!isUnreachableExtended(this))
        unlockHostDevices(0);
    Support_Bloc::close();
}
