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
#include "host/CrashReportHost.h"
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
    installSystemCrashHandlers();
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
        if (signalNumber != SIGINT || interruptShowsCallTree())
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
    recordCallTreeOnce();
    formatCallTree(mainThreadPosition(), nullptr, 0);
}

// Appends text to buffer[used, size) within limit bytes, NUL included, and
// returns the new used count; what does not fit is cut.
NOT_TRACED static size_t appendLimited(char* buffer, size_t size, size_t used, size_t limit,
                                       const char* format, CallTreeAddress value)
{
    size_t room = size - used < limit ? size - used : limit;
    if (room <= 1)
        return used;
    size_t length = formatString(buffer + used, room, format, value);
    return used + (length < room ? length : room - 1);
}

NOT_TRACED size_t formatCallTree(uintptr_t extra, char* buffer, size_t size)
{
    static const size_t kEntryBytes = 20;
    // The extra address comes first; with a full snapshot the oldest entry
    // makes room for it. The snapshot itself stays as taken, for the next
    // report.
    uintptr_t entries[kCallTreeSlots];
    size_t count = 0;
    if (extra != kNoThreadPosition)
        entries[count++] = extra;
    for (size_t i = 0; i < callTreeSnapshotCount && count < kCallTreeSlots; ++i)
        entries[count++] = callTreeSnapshot[i];

    if (buffer == nullptr) {
        printConsole("@afficherArbreAppel: " CALL_TREE_ADDRESS "\n",
                     (CallTreeAddress)(uintptr_t)&afficherArbreAppel);
        printConsole("%s\n", messageText(msgCallTree));
        for (size_t i = 0; i < count; ++i) {
            printConsole(" " CALL_TREE_ADDRESS, (CallTreeAddress)entries[i]);
            if (i % 4 == 3)
                printConsole("\n");
        }
        if (count % 4 != 0)
            printConsole("\n");
        promptAndWaitForReturn();
        return 0;
    }

    if (size == 0)
        return 0;
    buffer[0] = '\0';
    if (callTreeSnapshotCount == 0)
        return 0;
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        used = appendLimited(buffer, size, used, kEntryBytes, " " CALL_TREE_ADDRESS,
                             (CallTreeAddress)entries[i]);
        if (i % 4 == 3)
            used = appendLimited(buffer, size, used, size, "\r\n", 0);
    }
    return used;
}
