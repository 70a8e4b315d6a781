// Crash reports and console-control events of the Windows builds, each in a
// child process whose console output goes to a file: faults and raised
// exceptions end in their reports with the call tree, an interrupt during an
// operation shows it too, and a console-control event during an operation
// is reported with the main thread's position while the run goes on.
#include "windows/start/CrashHandlersWindows.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "foundation/CallTreeRing.h"
#include "foundation/CrashHandlers.h"
#include "foundation/ExitFunctions.h"
#include "host/CrashReportHost.h"
#include "support/CallTreeText.h"
#include "support/EndlessRecursion.h"
#include "windows/devices/ChildPrograms.h"

namespace {

void accessViolation()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void divideByZero()
{
    // Both operands unknown: the compiler turns 1 / x into a comparison.
    volatile int dividend = 7;
    volatile int zero = 0;
    volatile int quotient = dividend / zero;
    (void)quotient;
}

void raiseApplicationException()
{
    RaiseException(0xE0000001, 0, 0, nullptr);
}

void overflowStack()
{
    printf("[depth %u]\n", descend(0));
}

void raiseInterrupt()
{
    raise(SIGINT);
}

void crashWith(const ChildOutput& output, void (*fault)(), bool reportWanted)
{
    output.redirect();
    startCrashHandling(reportWanted);
    fault();
    fputs("[survived]\n", stdout);
    fflush(stdout);
    _exit(0);
}

// What follows "Call tree:\n" up to the prompt, or a reason it is missing.
std::string callTreeOf(const std::string& out)
{
    const std::string head = "@afficherArbreAppel: " + treeAddress((uintptr_t)&afficherArbreAppel) +
                             "\nCall tree:\n";
    size_t at = out.find(head);
    if (at == std::string::npos)
        return "no call tree header";
    size_t end = out.find("-- Press Return to continue --", at);
    if (end == std::string::npos)
        return "no prompt";
    return out.substr(at + head.size(), end - at - head.size());
}

// The oldest two entries are the test's own calls, wherever the lines
// break.
bool endsWithOurEntries(const std::string& tree)
{
    std::string entries;
    for (char c : tree)
        if (c != '\n')
            entries += c;
    const std::string ours = " " + fakeCallerText(2) + " " + fakeCallerText(1);
    return entries.size() >= ours.size()
        && entries.compare(entries.size() - ours.size(), ours.size(), ours) == 0;
}

TEST(WindowsCrashReport, FaultsEndInTheSignalReportWithTheCallTree)
{
    static const struct { const char* name; void (*fault)(); int signalNumber; } cases[] = {
        { "access violation", accessViolation, 11 },
        { "divide by zero", divideByZero, 8 },
        { "interrupt", raiseInterrupt, 2 },
    };
    ChildOutput output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(crashWith(output, c.fault, true), testing::ExitedWithCode(255), "");
        if (!output.inParent())
            continue;
        std::string out = output.text();
        char line[96];
        snprintf(line, sizeof(line), "[closed]\n@traitementSignal: %#018llx: signal %d\n",
                 (unsigned long long)(uintptr_t)&traitementSignal, c.signalNumber);
        EXPECT_EQ(out.find(line), 0u) << out;
        std::string tree = callTreeOf(out);
        EXPECT_TRUE(endsWithOurEntries(tree)) << tree;
        EXPECT_EQ(out.find("[survived]"), std::string::npos) << out;
    }
}

TEST(WindowsCrashReport, NothingIsShownOutsideAnOperation)
{
    static const struct { const char* name; void (*fault)(); } cases[] = {
        { "access violation", accessViolation },
        { "interrupt", raiseInterrupt },
    };
    ChildOutput output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(crashWith(output, c.fault, false), testing::ExitedWithCode(255), "");
        if (output.inParent()) {
            EXPECT_EQ(output.text(), "[closed]\n");
        }
    }
}

// A stack overflow leaves the overflowing thread no stack for the report
// (under Wine not even for the filter): it is made on a thread of its own,
// and the process ends as for any other exception nothing handled.
TEST(WindowsCrashReport, UnhandledExceptionIsReportedWithItsCodeAndAddress)
{
    static const struct { const char* name; void (*fault)(); const char* code; } cases[] = {
        { "raised", raiseApplicationException, "0xe0000001" },
        { "stack overflow", overflowStack, "0xc00000fd" },
    };
    ChildOutput output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(crashWith(output, c.fault, true),
                    [](int status) { return status != 0 && status != 255; }, "");
        if (!output.inParent())
            continue;
        std::string out = output.text();
        std::string head = "[closed]\n@unhandledException: " + treeAddress((uintptr_t)&unhandledException) +
                           ": exception " + c.code + " at 0x";
        EXPECT_EQ(out.find(head), 0u) << out;
        std::string tree = callTreeOf(out);
        EXPECT_TRUE(endsWithOurEntries(tree)) << tree;
        EXPECT_EQ(out.find("[survived]"), std::string::npos) << out;
    }
}

// A system thread's view: the handler runs while the main thread works.
struct ControlEvent
{
    DWORD event;
    BOOL answer;
    volatile bool done;
};

DWORD WINAPI sendControlEvent(void* parameter)
{
    ControlEvent* control = (ControlEvent*)parameter;
    control->answer = consoleControlHandler(control->event);
    control->done = true;
    return 0;
}

void controlEventDuring(const ChildOutput& output, bool reportWanted)
{
    output.redirect();
    startCrashHandling(reportWanted);
    ControlEvent control = { CTRL_C_EVENT, FALSE, false };
    HANDLE thread = CreateThread(nullptr, 0, sendControlEvent, &control, 0, nullptr);
    // The main thread keeps working: the handler reads where it stands.
    volatile unsigned long spins = 0;
    while (thread != nullptr && !control.done)
        ++spins;
    printf("[answer %d]\n%s[running]\n", (int)control.answer, consoleControlReport());
    fflush(stdout);
    _exit(0);
}

TEST(WindowsConsoleControl, EventDuringAnOperationIsReportedAndTheRunGoesOn)
{
    ChildOutput output;
    EXPECT_EXIT(controlEventDuring(output, true), testing::ExitedWithCode(0), "");
    if (!output.inParent())
        return;
    std::string out = output.text();
    std::string head = "[answer 1]\n@consoleControlHandler: " + treeAddress((uintptr_t)&consoleControlHandler) +
                       ": control event: 0\n";
    ASSERT_EQ(out.find(head), 0u) << out;
    // The main thread's position comes first: a real address, not all ones.
    std::string first = out.substr(head.size(), kTreeWidth + 1);
    EXPECT_EQ(first[0], ' ') << out;
    EXPECT_NE(first.substr(1), treeAddress(kNoThreadPosition)) << out;
    size_t end = out.find("[running]\n");
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_TRUE(endsWithOurEntries(out.substr(head.size(), end - head.size()))) << out;
}

TEST(WindowsConsoleControl, EventOutsideAnOperationIsLeftToTheSystem)
{
    ChildOutput output;
    EXPECT_EXIT(controlEventDuring(output, false), testing::ExitedWithCode(0), "");
    if (output.inParent()) {
        EXPECT_EQ(output.text(), "[answer 0]\n[running]\n");
    }
}

}  // namespace
