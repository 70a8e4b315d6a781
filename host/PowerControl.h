// PowerControl.h -- syncing the disks and rebooting the machine at the end
// of a run.
#ifndef TARVELKIT_HOST_POWER_CONTROL_H
#define TARVELKIT_HOST_POWER_CONTROL_H

// The system calls behind syncing and rebooting; tests put their own in
// place, so no test ever asks process 1 to reboot.
class PowerHost
{
public:
    virtual ~PowerHost() {}
    virtual void syncAll() = 0;
    virtual void pauseMilliseconds(unsigned milliseconds) = 0;
    // Asks init to reboot (SIGINT to process 1).
    virtual void requestReboot() = 0;
};

// Installs a host (null: the running system); returns the previous one.
PowerHost* setPowerHost(PowerHost* host);

// Waits through the installed host: every pause of the system layer takes
// this one way, so tests see and skip it.
void pauseMilliseconds(unsigned milliseconds);

// Writes every buffer to disk, then waits half a second.
void syncDisks();

// Syncs and asks the system to reboot. Ends the process: through SIGTERM
// when the shutdown reaches it, otherwise after 10 s with a message and
// status 0 (success) or 3.
[[noreturn]] void rebootComputer(bool success);

// Clears the flag that the shutdown's notice sets (SIGTERM on Linux).
void clearRebootSignalFlag();

#endif
