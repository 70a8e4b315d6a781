// FuzzStop.cpp -- the exit function that turns a fatal stop into a return.
#include "fuzz/FuzzStop.h"

#include <csetjmp>
#include <cstdio>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"

static jmp_buf stopReturn;
static bool armed;
static bool hookOnStack;
static unsigned long stops;
static char stopText[512];

// The stop pops each function before it calls it: the hook goes back on the
// stack at the next guarded call.
static void returnFromStop()
{
    hookOnStack = false;
    if (!armed)
        return;
    armed = false;
    ++stops;
    longjmp(stopReturn, 1);
}

bool runUntilStop(FuzzBody body, void* context)
{
    if (!hookOnStack) {
        registerExitFunction(returnFromStop);
        hookOnStack = true;
    }
    armed = true;
    stopText[0] = '\0';
    if (setjmp(stopReturn) != 0)
        return true;
    body(context);
    armed = false;
    return false;
}

unsigned long fuzzStopCount() { return stops; }

void keepTextAndStop(const char* text, uint32_t)
{
    snprintf(stopText, sizeof(stopText), "%s", text != nullptr ? text : "");
    fatalError(nullptr, 0, 1);
}

const char* lastStopText() { return stopText; }
