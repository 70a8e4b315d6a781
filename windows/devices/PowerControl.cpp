// PowerControl.cpp -- flush and reboot in the Windows builds.
#include "windows/devices/PowerControl.h"

#include <cstdio>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "windows/devices/ServiceMessages.h"
#include "windows/devices/SystemVersions.h"

// Default power host, acting on the running system. Its reboot makes a fresh ShutdownCalls and
// calls ExitWindowsEx directly, so it does not go through the calls installed with
// setShutdownCalls.
class HostPower : public PowerHost
{
public:
    void syncAll() override { _flushall(); }
    void pauseMilliseconds(unsigned milliseconds) override { Sleep(milliseconds); }
    void requestReboot() override { ShutdownCalls().exitWindows(); }
};

static HostPower hostPower;
// Never null: it starts at hostPower and setPowerHost maps null back to it. Tests swap it so that
// no real flush, sleep or reboot happens.
static PowerHost* powerHost = &hostPower;

static ShutdownCalls hostShutdownCalls;
static ShutdownCalls* shutdownCalls = &hostShutdownCalls;

// Set on the system's thread by the shutdown event, or by a shutdown that
// began; read by the main thread after its wait.
static volatile LONG shutdownBegun;

// The previous host is returned so that a test can put it back when it is done.
PowerHost* setPowerHost(PowerHost* host)
{
    PowerHost* previous = powerHost;
    powerHost = host != nullptr ? host : &hostPower;
    return previous;
}

ShutdownCalls* setShutdownCalls(ShutdownCalls* calls)
{
    ShutdownCalls* previous = shutdownCalls;
    shutdownCalls = calls != nullptr ? calls : &hostShutdownCalls;
    return previous;
}

void clearRebootSignalFlag() { InterlockedExchange(&shutdownBegun, 0); }

void pauseMilliseconds(unsigned milliseconds) { powerHost->pauseMilliseconds(milliseconds); }

// Both steps go through the installed host, so a test host sees the flush and the 500 ms pause
// without any real wait.
void syncDisks()
{
    powerHost->syncAll();
    powerHost->pauseMilliseconds(500);
}

// Returning FALSE passes every event on to the next handler, so the process still ends the usual
// way once shutdownBegun is set.
BOOL WINAPI rebootControlHandler(DWORD event)
{
    if (event == CTRL_SHUTDOWN_EVENT)
        InterlockedExchange(&shutdownBegun, 1);
    return FALSE;
}

bool ShutdownCalls::isWindowsNT() { return ::isWindowsNT(); }

// The token whose privilege was enabled, kept to disable it again.
static HANDLE privilegeToken;

// Used in both directions: SE_PRIVILEGE_ENABLED turns the privilege on, and 0 turns it off again.
// True only when the lookup, the adjustment and the last-error check all succeed.
static bool adjustShutdownPrivilege(HANDLE token, DWORD attributes)
{
    TOKEN_PRIVILEGES privileges = {};
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
        return false;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = attributes;
    // The call succeeds even when it grants nothing; the last error tells.
    SetLastError(0);
    if (!AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr))
        return false;
    return GetLastError() == 0;
}

bool ShutdownCalls::enableShutdownPrivilege()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    if (!adjustShutdownPrivilege(token, SE_PRIVILEGE_ENABLED)) {
        CloseHandle(token);
        return false;
    }
    // The token stays open until disableShutdownPrivilege. On failure it is closed at once, so
    // privilegeToken stays null and the later disable does nothing.
    privilegeToken = token;
    return true;
}

void ShutdownCalls::disableShutdownPrivilege()
{
    if (privilegeToken == nullptr)
        return;
    // The result is ignored, because nothing more can be done. The handle is closed either way.
    adjustShutdownPrivilege(privilegeToken, 0);
    CloseHandle(privilegeToken);
    privilegeToken = nullptr;
}

void ShutdownCalls::watchShutdownEvent() { SetConsoleCtrlHandler(rebootControlHandler, TRUE); }

bool ShutdownCalls::isPreinstallationEnvironment()
{
    HKEY key = nullptr;
    // Only the key's existence is tested; no value is read from it.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\MiniNT", 0,
                      READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key)
        != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

typedef LONG(WINAPI* NtShutdownSystemFunction)(int action);

bool ShutdownCalls::shutdownSystem()
{
    HMODULE ntdll = LoadLibraryA("ntdll.dll");
    if (ntdll == nullptr)
        return false;
    NtShutdownSystemFunction shutdown = reinterpret_cast<NtShutdownSystemFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtShutdownSystem")));
    const int kShutdownReboot = 1;
    bool begun = shutdown != nullptr && shutdown(kShutdownReboot) == 0;
    FreeLibrary(ntdll);
    return begun;
}

bool ShutdownCalls::exitWindows()
{
    const DWORD kPlannedMaintenance = 0x80040001;   // planned, application, maintenance
    return ExitWindowsEx(EWX_REBOOT, kPlannedMaintenance) != 0;
}

// Starts the reboot; true when the system took the request.
static bool startReboot()
{
    // The order matters: the handler is installed before the request so the shutdown event can be
    // caught, and the flag is cleared so a stale value cannot count for this attempt.
    if (!shutdownCalls->isWindowsNT() || !shutdownCalls->enableShutdownPrivilege())
        return false;
    shutdownCalls->watchShutdownEvent();
    setSignalReport(false);   // the shutdown may end this process: no crash report then
    clearRebootSignalFlag();
    bool started;
    // A successful NtShutdownSystem sets the flag itself. With ExitWindowsEx, the flag is set only
    // by rebootControlHandler.
    if (shutdownCalls->isPreinstallationEnvironment()) {
        started = shutdownCalls->shutdownSystem();
        if (started)
            InterlockedExchange(&shutdownBegun, 1);
    } else {
        started = shutdownCalls->exitWindows();
    }
    // The privilege is dropped whether or not the system took the request.
    shutdownCalls->disableShutdownPrivilege();
    return started;
}

// The exit status is 0 on success and 3 otherwise, on every path. After a taken request it waits
// up to 10000 ms for the flag. Then it ends with no message if the flag is set, or with the
// reboot-failed message if not, or if startReboot failed.
void rebootComputer(bool success)
{
    syncDisks();
    int status = success ? 0 : 3;
    if (startReboot()) {
        // Comparing with 0 and exchanging with 0 leaves the value unchanged, so this is an atomic
        // read of the flag.
        if (InterlockedCompareExchange(&shutdownBegun, 0, 0) == 0)
            powerHost->pauseMilliseconds(10000);
        if (InterlockedCompareExchange(&shutdownBegun, 0, 0) != 0)
            fatalError(nullptr, 0, status);
    }
    fatalError(messageText(msgRebootFailed), 0, status);
}
