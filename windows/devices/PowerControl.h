// PowerControl.h -- the system calls behind the reboot of the Windows
// builds, behind a seam so that no test ever shuts a system down.
#ifndef TARVELKIT_WINDOWS_DEVICES_POWER_CONTROL_H
#define TARVELKIT_WINDOWS_DEVICES_POWER_CONTROL_H

#include <windows.h>

#include "host/PowerControl.h"

// The base class answers with the running system; tests derive from it.
class ShutdownCalls
{
public:
    virtual ~ShutdownCalls() {}
    virtual bool isWindowsNT();
    // Opens the process token and enables the shutdown privilege; false
    // when the token, the lookup or the adjustment fails, or the system
    // grants less than asked.
    virtual bool enableShutdownPrivilege();
    // Gives the privilege up again (a no-op when it was never enabled).
    virtual void disableShutdownPrivilege();
    // Installs rebootControlHandler among the console-control handlers.
    virtual void watchShutdownEvent();
    // True when the MiniNT key marks a pre-installation environment.
    virtual bool isPreinstallationEnvironment();
    // NtShutdownSystem asked to reboot; true when it answers 0.
    virtual bool shutdownSystem();
    // ExitWindowsEx asked to reboot for planned maintenance.
    virtual bool exitWindows();
};

// Installs calls (null: the running system); returns the previous ones.
ShutdownCalls* setShutdownCalls(ShutdownCalls* calls);

// The console-control handler a reboot installs: notes the system's
// shutdown event and hands every event on (always FALSE).
BOOL WINAPI rebootControlHandler(DWORD event);

#endif
