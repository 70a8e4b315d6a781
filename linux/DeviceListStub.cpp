// DeviceListStub.cpp -- weak stand-in: the real list replaces it at link
// time as soon as it is there.
#include "linux/DeviceListStub.h"

__attribute__((weak)) void clearDeviceList() {}
