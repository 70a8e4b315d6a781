// CallTreeText.h -- call-tree entries as the crash reports print them, for
// the tests that read those reports.
#ifndef TARVELKIT_TESTS_SUPPORT_CALL_TREE_TEXT_H
#define TARVELKIT_TESTS_SUPPORT_CALL_TREE_TEXT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/CallTreeRing.h"
#include "foundation/CrashHandlers.h"
#include "foundation/ExitFunctions.h"

// The machine address's width with its "0x": 18 characters, 10 in the
// 32-bit builds.
const size_t kTreeWidth = sizeof(uintptr_t) == 8 ? 18 : 10;

inline std::string treeAddress(uintptr_t value)
{
    char text[32];
    snprintf(text, sizeof(text), "%#0*llx", (int)kTreeWidth, (unsigned long long)value);
    return text;
}

// The high bits of an entry outside the program's code: a 64-bit slot
// keeps only the low half, and all ones above it say "not our code". In the
// 32-bit builds the entry is whole and nothing marks it.
#if UINTPTR_MAX > 0xFFFFFFFFu
const uintptr_t kForeign = 0xFFFFFFFF00000000ull;
#else
const uintptr_t kForeign = 0;
#endif

// The ring at its first slot holding one entry, as main leaves it, then the
// handlers installed and two more calls deep, so a report ends with the
// entries 0x3000, 0x2000, 0x1000; the first exit function prints
// "[closed]\n" at once.
inline void startCrashHandling(bool reportWanted)
{
    while (callTreeRingPointer != callTreeRing)
        callTreeLeave();
    callTreeEnter((const void*)0x1001);
    installCrashHandlers();
    callTreeEnter((const void*)0x2001);
    callTreeEnter((const void*)0x3001);
    registerExitFunction([] {
        fputs("[closed]\n", stdout);
        fflush(stdout);
    });
    setSignalReport(reportWanted);
}

#endif
