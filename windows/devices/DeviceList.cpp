// DeviceList.cpp -- the Windows device list: the 32 drive letters, each
// probed when the list is shown.
#include "host/DeviceList.h"

namespace {

const size_t kDriveLetterCount = 32;

}  // namespace

size_t listDevices()
{
    return kDriveLetterCount;
}

const char* deviceName(size_t index)
{
    // "A:", "B:" ...: the names of the letters 'A' to 'A' + 31.
    static char names[kDriveLetterCount][3];
    if (index >= kDriveLetterCount)
        return nullptr;
    names[index][0] = (char)('A' + index);
    names[index][1] = ':';
    names[index][2] = '\0';
    return names[index];
}

void clearDeviceList() {}

bool deviceListHoldsDriveLetters()
{
    return true;
}
