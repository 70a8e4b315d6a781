// SupportDeviceSync.h -- the sync of a support that writes its device
// through a handle of the system, with the text its failure is shown by.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SUPPORT_DEVICE_SYNC_H
#define TARVELKIT_IMAGING_SUPPORTS_SUPPORT_DEVICE_SYNC_H

#include "host/DeviceHandle.h"

class Support_Bloc;

// Null when every write through device has reached the medium, else an
// owned text naming the support's own host device and the system's cause.
char* syncSupportDevice(const Support_Bloc& support, DeviceHandle device);

// The release of a device written to failed to flush or close it (code is
// the errno): the failure is shown and makes the run an error.
void reportReleaseFailure(const Support_Bloc& support, int code);

#endif
