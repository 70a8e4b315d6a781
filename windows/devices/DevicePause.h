// DevicePause.h -- the waits of the device layer (a disk reset, a lock
// retry), taken through the power host so that tests see them and do not
// wait.
#ifndef TARVELKIT_WINDOWS_DEVICES_DEVICE_PAUSE_H
#define TARVELKIT_WINDOWS_DEVICES_DEVICE_PAUSE_H

void pauseDevice(unsigned milliseconds);

#endif
