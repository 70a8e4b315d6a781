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

extern "C" char __executable_start[];
extern "C" char etext[];

// Where the tests' fake callers start. A 64-bit slot keeps a low half only,
// and a low half that the program's code spans reads back as our own
// address: a program built with the sanitizers is large enough to take in
// small values now and then, depending on where it was loaded. The fake
// callers, 0x1000 to 0x8000 past this base, stay clear of the code.
inline uintptr_t fakeCallerBase()
{
#if UINTPTR_MAX > 0xFFFFFFFFu
    const uintptr_t start = (uintptr_t)__executable_start;
    const uintptr_t end = (uintptr_t)etext;
    const uint32_t startLow = (uint32_t)start;
    const uint32_t endLow = (uint32_t)end;
    const bool straddles = (start >> 32) != ((end - 1) >> 32);
    const bool clash = endLow > 0x1000 && (straddles || startLow < 0x9000);
    if (!clash)
        return 0;
    if (startLow >= 0x20000)
        return (startLow & ~(uintptr_t)0xFFFF) - 0x10000;
    return (endLow + (uintptr_t)0xFFFF) & ~(uintptr_t)0xFFFF;
#else
    return 0;
#endif
}

// The nth fake caller's entry (n from 1 to 8): the ring stores one more.
inline uintptr_t fakeCaller(unsigned n) { return fakeCallerBase() + n * (uintptr_t)0x1000; }

// How a report prints the nth fake caller's entry.
inline std::string fakeCallerText(unsigned n) { return treeAddress(kForeign | fakeCaller(n)); }

// The high half of the program's own addresses as a report prints it, the
// first 10 characters of an entry in the 64-bit builds.
inline std::string ownHighHalfText()
{
    return treeAddress((uintptr_t)__executable_start).substr(0, 10);
}

// The ring at its first slot holding one entry, as main leaves it, then the
// handlers installed and two more calls deep, so a report ends with the
// fake callers 3, 2, 1; the first exit function prints
// "[closed]\n" at once.
inline void startCrashHandling(bool reportWanted)
{
    while (callTreeRingPointer != callTreeRing)
        callTreeLeave();
    callTreeEnter((const void*)(fakeCaller(1) + 1));
    installCrashHandlers();
    callTreeEnter((const void*)(fakeCaller(2) + 1));
    callTreeEnter((const void*)(fakeCaller(3) + 1));
    registerExitFunction([] {
        fputs("[closed]\n", stdout);
        fflush(stdout);
    });
    setSignalReport(reportWanted);
}

#endif
