// ActionDispatch.cpp -- the dispatch table of the actions.
#include "program/run/ActionDispatch.h"

#include <cstdlib>

#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "foundation/LogFile.h"
#include "foundation/RunStops.h"
#include "program/base/ActionNumbers.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"
#include "program/options/OptionsFull.h"
#include "program/run/ActionMenu.h"
#include "program/run/EndOfRun.h"

// Indexed by action number, so slot 0 is unused; a slot that no module registered stays null and
// is reported as not available.
static ActionFunction actionFunctions[kLastAction + 1];

void registerActionFunction(int action, ActionFunction function)
{
    // Numbers outside kActionSave to kLastAction are dropped without notice.
    if (action >= kActionSave && action <= kLastAction)
        actionFunctions[action] = function;
}

static bool isDataAction(int action)
{
    switch (action) {
    case kActionSave: case kActionRestore: case kActionCopyElement: case kActionCheck:
    case kActionCopyBackup: case kActionExploreBackup: case kActionSimulate:
        return true;
    default:
        return false;
    }
}

void dispatchAction(int action)
{
    // The menu never gives action 0: reaching it here is a fault.
    if (action < kActionSave || action > kLastAction)
        fatalError(nullptr, kFatalCallTree, 1);

    ActionFunction function = actionFunctions[action];
    if (function == nullptr) {
        char* text = formatAllocated(messageText(msgActionNotAvailable), actionMenuText(action));
        stopWithMessage(text, 0);
    }
    // endProgram never returns, so a data action ends here with its own success, and the lines
    // below run only for the other actions, where only exploring a partition can end as a failure.
    bool success = function(action);
    if (isDataAction(action)) {
        logEndOfExecution(success ? kLogSuccess : kLogWarning);
        endProgram(success);
    }
    // State 2 tells the exit handler that the operation finished.
    operationState = 2;
    endProgram(action == kActionExplorePartition ? success : true);
}
