// ProcessSignals.cpp -- the crash report's signals with sigaction(2), and
// _exit(2). These run inside the report, which the call-tree ring keeps out
// of what it records.
#include "host/ProcessSignals.h"

#include <csignal>
#include <unistd.h>

#define NOT_TRACED __attribute__((no_instrument_function))

// The handlers run on this stack, not on the one that took the signal:
// after a stack overflow that one has no room left. Room enough for the
// exit functions and the report, which close the interface and print.
static const size_t kAlternateStackBytes = 0x40000;
alignas(16) static char alternateStack[kAlternateStackBytes];

static const int kCaughtSignals[] = {
    SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM, SIGQUIT, SIGHUP,
    SIGALRM, SIGUSR1, SIGUSR2
};

NOT_TRACED void setSignalHandler(int signalNumber, SignalHandler handler)
{
    struct sigaction action;
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER | SA_ONSTACK;
    sigaction(signalNumber, &action, nullptr);
}

NOT_TRACED void catchCrashSignals(SignalHandler handler)
{
    // Only the thread that installs the handlers gets the alternate stack:
    // the main thread, the one that runs everything deep.
    stack_t alternate;
    alternate.ss_sp = alternateStack;
    alternate.ss_size = sizeof(alternateStack);
    alternate.ss_flags = 0;
    sigaltstack(&alternate, nullptr);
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
