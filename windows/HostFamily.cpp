// HostFamily.cpp -- the Windows builds.
#include "host/HostFamily.h"

#include "windows/devices/HostDeviceCalls.h"

HostFamily hostFamily() { return kHostFamilyWindows; }

// Asked through the device seam, which a test can make play Windows 9x.
bool ntfsFilesActionOffered() { return currentHostDeviceCalls()->isWindowsNT(); }
