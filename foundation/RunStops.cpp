// RunStops.cpp -- flush and stops.
#include "foundation/RunStops.h"

#include "foundation/FatalStop.h"
#include "foundation/FoundationMessages.h"
#include "foundation/LogFile.h"
#include "foundation/LogFilesystem.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"

namespace {

FlushPreparation preparations[kFlushPreparationCount];
unsigned preparationCount = 0;
bool lateWriteFailed = false;

}  // namespace

void addFlushPreparation(FlushPreparation function)
{
    // A function already held is not added twice; past kFlushPreparationCount any further one is
    // dropped.
    for (unsigned i = 0; i < preparationCount; ++i)
        if (preparations[i] == function)
            return;
    if (preparationCount < kFlushPreparationCount)
        preparations[preparationCount++] = function;
}

void noteLateWriteFailure()
{
    lateWriteFailed = true;
}

bool flushDataToDisk()
{
    // Run first, in the order added, while every filesystem is still mounted.
    for (unsigned i = 0; i < preparationCount; ++i)
        preparations[i]();
    logEndOfExecution(kLogError);
    UserInterface* ui = currentUserInterface;
    // The wait can be long when mounted filesystems hold data; say so.
    bool shown = ui != nullptr && isAnyDriverMounted();
    if (shown) {
        ui->openInformation(messageText(msgUiTitleInformation), messageText(msgUiFlushingData), false, nullptr);
        ui->waitInformation();
    }
    bool flushed = flushAllFilesystems(showError);
    if (shown)
        ui->closeInformation();
    // A late write failure turns a successful flush into false.
    return flushed && !lateWriteFailed;
}

void stopWithStatus(int status)
{
    logEndOfExecution(status);
    flushDataToDisk();
    fatalError(nullptr, 0, status);
}

void stopWithMessage(const char* text, unsigned flags)
{
    UserInterface* ui = currentUserInterface;
    // Without an interface nobody can answer a dialog: stop as unattended.
    int quitMode = ui != nullptr ? ui->getQuitMode() : 0;
    // Unattended: the text goes to the log and to fatalError; only zero flags flush first.
    if (quitMode == 0) {
        logText(text);
        logEndOfExecution(kLogError);
        if (flags == 0)
            flushDataToDisk();
        fatalError(text, flags, 1);
    }
    // Attended with zero flags: the error is shown before the flush, so fatalError gets no text to
    // print again.
    if (flags == 0) {
        showError(text);
        logEndOfExecution(kLogError);
        flushDataToDisk();
        fatalError(nullptr, 0, 1);
    }
    // Attended with other flags: no flush, the text is logged and passed to fatalError.
    logText(text);
    logEndOfExecution(kLogError);
    fatalError(text, flags, 1);
}
