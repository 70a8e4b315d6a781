// EndOfRun.cpp -- the ordinary end of a run and the exit handler.
#include "program/run/EndOfRun.h"

#include "foundation/Console.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/FoundationMessages.h"
#include "foundation/PacingClock.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "host/PowerControl.h"
#include "imaging/supports/RawFiles.h"
#include "program/base/ActionNumbers.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"
#include "program/options/OptionsFull.h"

// Pause between two rings of the end of a run.
static const uint64_t kRingPause = 200;

static OptionsFull* fullOptions()
{
    return optionsAs<OptionsFull>();
}

void endProgram(bool success)
{
    // Data that did not reach the disk make the run an error, not a warning.
    bool flushed = flushDataToDisk();
    if (!flushed)
        success = false;
    setSignalReport(false);

    OptionsFull* options = fullOptions();
    UserInterface* ui = currentUserInterface;
    if (options != nullptr && options->getBeepInterval() != 0 && ui != nullptr) {
        // Three rings for a success, a fourth for a warning; the
        // interface keeps a second between rings.
        int rings = success ? 3 : 4;
        for (int i = 0; i < rings; ++i) {
            if (i > 0)
                pacingClock()->sleepMilliseconds(kRingPause);
            ui->setBeepSpacing(true);
            ui->beep();
        }
    }

    clearRawFileQuestions();
    currentUserInterface = nullptr;
    delete ui;

    if (options != nullptr && options->rebootAfterAction())
        rebootComputer(success);
    fatalError(nullptr, 0, success ? 0 : flushed ? 3 : 1);
}

void exitHandler()
{
    OptionsFull* options = fullOptions();
    int action = options != nullptr ? options->getAction() : 0;
    UserInterface* ui = currentUserInterface;
    if (options != nullptr && options->getBeepInterval() != 0 && operationState != 2
        && ui != nullptr) {
        for (int i = 0; i < 5; ++i) {
            if (i > 0)
                pacingClock()->sleepMilliseconds(kRingPause);
            ui->ringBell();
        }
    }

    // The console, not the interface: it is usually gone by now.
    if (operationState == 1) {
        if (action == kActionSave || action == kActionCopyBackup)
            printConsole("%s", messageText(msgExitFilesIncomplete));
        else if (action == kActionRestore || action == kActionCopyElement)
            printConsole("%s", messageText(msgExitFormatPartition));
        else if (action == kActionExploreBackup || action == kActionSimulate)
            printConsole("%s", messageText(msgExitDriverNotInitialized));
    } else if (operationState == 2) {
        if (action == kActionNtfsFiles) {
            printConsole("%s", messageText(msgExitNtfsFilesCreated));
            printConsole("%s", messageText(msgPressReturn));
            // Ends at the end of input too, so a batch run never hangs.
            waitForReturn();
        } else {
            printConsole("%s", messageText(msgExitEndOfExecution));
        }
    }

    // After a segmentation fault the heap is not trusted: forget, not free.
    if (inSegmentationFault())
        currentOptions = nullptr;
    else
        delete currentOptions;   // its destructor clears currentOptions
}
