// SystemVersions.cpp -- the Windows family and version, asked of the system
// once, and the start-up of the system services.
#include "windows/devices/SystemVersions.h"

#include <windows.h>

#include "host/PowerControl.h"

// False when the system cannot tell; then nothing counts as NT.
static bool readVersion(OSVERSIONINFOA* info)
{
    ZeroMemory(info, sizeof(*info));
    info->dwOSVersionInfoSize = sizeof(*info);
    return GetVersionExA(info) != 0;
}

static_assert(sizeof(OSVERSIONINFOA) == 148, "the version record is 148 bytes");

bool isWindowsNT()
{
    static int answer = -1;
    if (answer < 0) {
        OSVERSIONINFOA info;
        answer = readVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
    }
    return answer == 1;
}

bool isWindowsNtAtLeast(unsigned major, unsigned minor)
{
    OSVERSIONINFOA info;
    if (!readVersion(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}

// One kept answer per version asked.
static bool cachedAtLeast(int* answer, unsigned major, unsigned minor)
{
    if (*answer < 0)
        *answer = isWindowsNtAtLeast(major, minor) ? 1 : 0;
    return *answer == 1;
}

bool isWindows2000OrLater()
{
    static int answer = -1;
    return cachedAtLeast(&answer, 5, 0);
}

bool isWindowsXpOrLater()
{
    static int answer = -1;
    return cachedAtLeast(&answer, 5, 1);
}

bool isWindowsVistaOrLater()
{
    static int answer = -1;
    return cachedAtLeast(&answer, 6, 0);
}

void initWindowsSystem()
{
    clearRebootSignalFlag();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// The common start's version check: on Windows, the services' start-up.
void checkSystemVersions() { initWindowsSystem(); }
