// DevicePause.cpp -- a pause through the installed power host.
#include "windows/devices/DevicePause.h"

#include "host/PowerControl.h"

void pauseDevice(unsigned milliseconds)
{
    // The host seam offers no getter: installing the default gives back the
    // host in place, which goes straight back.
    PowerHost* host = setPowerHost(nullptr);
    setPowerHost(host);
    host->pauseMilliseconds(milliseconds);
}
