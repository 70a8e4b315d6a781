// CrashHandlers.cpp -- signal and pure-virtual handlers and the call-tree
// report. Only traitementSignal follows the ring convention here; the
// report's own functions would only add noise to what they print.
#include "foundation/CrashHandlers.h"

#include <csignal>
#include <cstdlib>

#include "foundation/Console.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/FoundationMessages.h"
#include "foundation/FormatString.h"
#include "host/ProcessSignals.h"

#define NOT_TRACED __attribute__((no_instrument_function))

static const size_t kReserveBytes = 0x20000;

NOT_TRACED static void exitAtOnce(int)
{
    endProcessAtOnce(255);
}

NOT_TRACED void installCrashHandlers()
{
    initCallTreeRing();
    catchCrashSignals(traitementSignal);
    atexit(runExitFunctions);
    // The reserve is optional: without it the report has less room, no more.
    if (reserveBlock == nullptr)
        reserveBlock = malloc(kReserveBytes);
}

void traitementSignal(int signalNumber)
{
    bool reportWanted = isSignalReportWanted();
    setSignalHandler(signalNumber, exitAtOnce);
    if (signalNumber == SIGSEGV)
        setInSegmentationFault();
    recordCallTreeOnce();
    runExitFunctions();
    if (reportWanted) {
        printConsole("@traitementSignal: %0#18lx: signal %d\n",
                     formatWord((uintptr_t)&traitementSignal), signalNumber);
        if (signalNumber != SIGINT)
            afficherArbreAppel();
    }
    endProcessAtOnce(255);
}

extern "C" NOT_TRACED void __cxa_pure_virtual()
{
    recordCallTreeOnce();
    runExitFunctions();
    printConsole("@%s: %0#18lx:\n", "__cxa_pure_virtual",
                 formatWord((uintptr_t)&__cxa_pure_virtual));
    afficherArbreAppel();
    endProcessAtOnce(255);
}

NOT_TRACED void afficherArbreAppel()
{
    static const size_t kMostEntries = 80;
    recordCallTreeOnce();
    printConsole("@afficherArbreAppel: " CALL_TREE_ADDRESS "\n",
                 (CallTreeAddress)(uintptr_t)&afficherArbreAppel);
    printConsole("%s\n", messageText(msgCallTree));
    size_t count = callTreeSnapshotCount < kMostEntries ? callTreeSnapshotCount : kMostEntries;
    for (size_t i = 0; i < count; ++i) {
        printConsole(" " CALL_TREE_ADDRESS, (CallTreeAddress)callTreeSnapshot[i]);
        if (i % 4 == 3)
            printConsole("\n");
    }
    if (count % 4 != 0)
        printConsole("\n");
    promptAndWaitForReturn();
}
