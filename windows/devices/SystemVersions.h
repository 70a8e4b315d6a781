// SystemVersions.h -- which Windows family and version runs, and the
// start-up of the Windows system services.
#ifndef TARVELKIT_WINDOWS_DEVICES_SYSTEM_VERSIONS_H
#define TARVELKIT_WINDOWS_DEVICES_SYSTEM_VERSIONS_H

#include "host/SystemVersions.h"

// Called once by the Windows start: clears the shutdown flag and keeps the
// system's critical-error and missing-file boxes away.
void initWindowsSystem();

// True on the NT family; the answer of the first call is kept.
bool isWindowsNT();

// True on the NT family with a version of at least major.minor; asks the
// system on each call.
bool isWindowsNtAtLeast(unsigned major, unsigned minor);

// NT 5.0, 5.1 and 6.0 or later; each answer is kept once asked.
bool isWindows2000OrLater();
bool isWindowsXpOrLater();
bool isWindowsVistaOrLater();

#endif
