// ProcessSignals.cpp -- the crash report's signals with the C runtime's
// signal(), and the immediate end of the process. These run inside the
// report, which the call-tree ring keeps out of what it records.
#include "host/ProcessSignals.h"

#include <csignal>
#include <cstdlib>

#define NOT_TRACED __attribute__((no_instrument_function))

// The runtime's signals that a crash or an interrupt raises: SIGABRT (22),
// SIGFPE, SIGILL, SIGINT and SIGSEGV.
static const int kCaughtSignals[] = { SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV };

NOT_TRACED void setSignalHandler(int signalNumber, SignalHandler handler)
{
    signal(signalNumber, handler);
}

NOT_TRACED void catchCrashSignals(SignalHandler handler)
{
    for (int signalNumber : kCaughtSignals) {
        SignalHandler previous = signal(signalNumber, handler);
        if (previous == SIG_IGN)
            signal(signalNumber, SIG_IGN);
    }
}

NOT_TRACED void endProcessAtOnce(int status)
{
    _exit(status);
}
