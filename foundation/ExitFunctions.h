// ExitFunctions.h -- the stack of clean-up functions run at exit and after
// a crash, and the crash-state flags the containers and allocators read.
#ifndef TARVELKIT_FOUNDATION_EXIT_FUNCTIONS_H
#define TARVELKIT_FOUNDATION_EXIT_FUNCTIONS_H

#include <cstddef>

typedef void (*ExitFunction)();

// Pushes a clean-up function; returns the new count. The 65th stops the
// program.
size_t registerExitFunction(ExitFunction function);

// Frees the crash reserve, then runs the stack last registered first.
void runExitFunctions();

// The 128 KiB block kept for the crash report; freed by runExitFunctions.
extern void* reserveBlock;

void setSignalReport(bool wanted);
bool isSignalReportWanted();

// True once a segmentation fault arrived: from then on nothing is freed and
// an allocation ends the process.
bool inSegmentationFault();
void setInSegmentationFault();

#endif
