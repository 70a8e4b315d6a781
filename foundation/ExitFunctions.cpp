// ExitFunctions.cpp -- the exit-function stack and the crash-state flags.
#include "foundation/ExitFunctions.h"

#include <cstdlib>

#include "foundation/FatalStop.h"
#include "foundation/FoundationMessages.h"

static const size_t kMaxExitFunctions = 64;

static ExitFunction exitFunctionStack[kMaxExitFunctions];
static size_t exitFunctionCount;
static bool segmentationFault;
static bool signalReportWanted;

void* reserveBlock;

size_t registerExitFunction(ExitFunction function)
{
    if (exitFunctionCount == kMaxExitFunctions)
        fatalError(messageText(msgOperationNotPermitted), kFatalCallTree, 1);
    exitFunctionStack[exitFunctionCount++] = function;
    return exitFunctionCount;
}

void runExitFunctions()
{
    // The reserve goes first so that the clean-up has room; after a
    // segmentation fault the heap is not trusted and the block is dropped.
    if (reserveBlock != nullptr) {
        void* block = reserveBlock;
        reserveBlock = nullptr;
        if (!segmentationFault)
            free(block);
    }
    // The count drops before each call, so every function runs once even if
    // it stops the program, and one that registers a function while it runs
    // puts it on top, to run next.
    while (exitFunctionCount != 0) {
        --exitFunctionCount;
        exitFunctionStack[exitFunctionCount]();
    }
    signalReportWanted = false;
}

void setSignalReport(bool wanted) { signalReportWanted = wanted; }
bool isSignalReportWanted() { return signalReportWanted; }
bool inSegmentationFault() { return segmentationFault; }
void setInSegmentationFault() { segmentationFault = true; }
