// ProcessSignals.cpp -- the crash report's signals with sigaction(2), and
// _exit(2). These run inside the report, which the call-tree ring keeps out
// of what it records.
#include "host/ProcessSignals.h"

#include <csignal>
#include <unistd.h>

#define NOT_TRACED __attribute__((no_instrument_function))

static const int kCaughtSignals[] = {
    SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM, SIGQUIT, SIGHUP,
    SIGALRM, SIGUSR1, SIGUSR2
};

NOT_TRACED void setSignalHandler(int signalNumber, SignalHandler handler)
{
    struct sigaction action;
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(signalNumber, &action, nullptr);
}

NOT_TRACED void catchCrashSignals(SignalHandler handler)
{
    for (int signalNumber : kCaughtSignals) {
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        setSignalHandler(signalNumber, handler);
    }
}

NOT_TRACED void endProcessAtOnce(int status)
{
    _exit(status);
}
