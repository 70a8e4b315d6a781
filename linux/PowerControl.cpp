// PowerControl.cpp -- sync and reboot.
#include "host/PowerControl.h"

#include <csignal>
#include <ctime>
#include <unistd.h>

#include "foundation/FatalStop.h"
#include "linux/LinuxMessages.h"

// This is the default host, which makes the real system calls. setPowerHost can put another host
// in its place, and passing null brings this one back.
class HostPower : public PowerHost
{
public:
    void syncAll() override { sync(); }

    void pauseMilliseconds(unsigned milliseconds) override
    {
        struct timespec wait;
        wait.tv_sec = milliseconds / 1000;
        // The wait is split into seconds and nanoseconds: 1500 ms becomes 1 s and 500000000 ns.
        // The remainder keeps tv_nsec below one second, which nanosleep requires.
        wait.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
        nanosleep(&wait, nullptr);
    }

    // Sends SIGINT to process 1. The shutdown that may follow is seen through the SIGTERM caught
    // in rebootComputer.
    void requestReboot() override { kill(1, SIGINT); }
};

static HostPower hostPower;
static PowerHost* powerHost = &hostPower;

// Only onTermination sets this flag. It is volatile sig_atomic_t, so the handler's write is seen
// by rebootComputer.
static volatile sig_atomic_t terminationReceived;

PowerHost* setPowerHost(PowerHost* host)
{
    PowerHost* previous = powerHost;
    powerHost = host != nullptr ? host : &hostPower;
    return previous;
}

void clearRebootSignalFlag() { terminationReceived = 0; }

void pauseMilliseconds(unsigned milliseconds) { powerHost->pauseMilliseconds(milliseconds); }

void syncDisks()
{
    powerHost->syncAll();
    powerHost->pauseMilliseconds(500);
}

// The shutdown's SIGTERM: note it and end the way the system expects. The
// signal stays blocked inside the handler, so the raise takes effect with
// the default action once the handler returns.
static void onTermination(int)
{
    terminationReceived = 1;
    signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
}

void rebootComputer(bool success)
{
    syncDisks();

    struct sigaction action = {};
    struct sigaction previous = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    action.sa_handler = onTermination;
    // The handler is installed before the reboot is requested, so the shutdown's SIGTERM is
    // noticed. If SIGTERM was being ignored, the old setting is put back, and it stays ignored.
    sigaction(SIGTERM, &action, &previous);
    if (previous.sa_handler == SIG_IGN)
        sigaction(SIGTERM, &previous, nullptr);

    terminationReceived = 0;
    powerHost->requestReboot();
    // The 10 second wait happens only when no SIGTERM arrived during the request.
    if (!terminationReceived)
        powerHost->pauseMilliseconds(10000);

    // The exit status is 0 for success and 3 otherwise. The reboot-failed message is given only
    // when no SIGTERM was seen.
    int status = success ? 0 : 3;
    if (terminationReceived)
        fatalError(nullptr, 0, status);
    fatalError(messageText(msgRebootFailed), 0, status);
}
