// Crashes in a child process: the exit functions run first, the report comes
// only when it was wanted, the status is 255, ignored signals stay ignored.
#include "foundation/CrashHandlers.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"
#include "support/ChildProcess.h"
#include "support/CallTreeText.h"
#include "support/EndlessRecursion.h"

// Outside the unnamed namespace, so the compiler cannot see every class
// and prove the call impossible.
struct HalfBuiltProbe;
void callProbeOperation(HalfBuiltProbe* object);

// The constructor calls the pure operation while the object is only half
// built, through a call the compiler cannot resolve in advance.
struct HalfBuiltProbe
{
    HalfBuiltProbe() { callProbeOperation(this); }
    virtual ~HalfBuiltProbe() {}
    virtual void operation() = 0;
};

__attribute__((noinline)) void callProbeOperation(HalfBuiltProbe* object)
{
    asm volatile("" : "+r"(object) : : "memory");
    object->operation();
}

struct BuiltProbe : HalfBuiltProbe
{
    void operation() override {}
};

namespace {

const std::string kPromptAlone = "-- Press Return to continue --\n";

// An address of the handlers' own lines, 18 characters in every build.
std::string address(uintptr_t value)
{
    char text[32];
    snprintf(text, sizeof(text), "%#018llx", (unsigned long long)value);
    return text;
}

// Exit functions and crash paths end with _exit: what they print must not
// stay in a buffer.
void say(const char* text)
{
    fputs(text, stdout);
    fflush(stdout);
}

void segmentationFault()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

std::string signalLine(int signalNumber)
{
    return "@traitementSignal: " + address((uintptr_t)&traitementSignal) + ": signal " +
           std::to_string(signalNumber) + "\n";
}

// The handler records its own caller, the signal return path of the C
// library, as the newest entry: not our code, so its high bits are all ones,
// unless its low half happens to fall where the program's code lies.
std::string callTreeWithHandlerEntry(const std::string& out, size_t at)
{
    const std::string head = "@afficherArbreAppel: " + treeAddress((uintptr_t)&afficherArbreAppel) +
                             "\nCall tree:\n ";
    if (out.compare(at, head.size(), head) != 0)
        return "no call tree header";
    std::string handlerEntry = out.substr(at + head.size(), kTreeWidth);
    // In the 32-bit builds an entry is the whole address: nothing marks it.
    if (kTreeWidth == 18 && handlerEntry.compare(0, 10, treeAddress(kForeign).substr(0, 10)) != 0
        && handlerEntry.compare(0, 10, ownHighHalfText()) != 0)
        return "handler entry " + handlerEntry;
    return out.substr(at + head.size() + kTreeWidth);
}

TEST(CrashHandlers, SegmentationFaultReport)
{
    ChildResult r = runInChild([] {
        startCrashHandling(true);
        segmentationFault();
    });
    ASSERT_TRUE(r.exitedWith(255)) << describe(r);
    const std::string head = "[closed]\n" + signalLine(11);
    ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
    EXPECT_EQ(callTreeWithHandlerEntry(r.out, head.size()),
              " " + fakeCallerText(3) + " " + fakeCallerText(2) + " " +
                  fakeCallerText(1) + "\n" + kPromptAlone);
}

// A stack overflow leaves no stack for the handler: it runs on one of its
// own, so the exit functions and the report still come.
TEST(CrashHandlers, StackOverflowIsReported)
{
    static const struct { const char* name; bool reportWanted; } cases[] = {
        { "report wanted", true },
        { "no report", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = runInChild([&] {
            startCrashHandling(c.reportWanted);
            printf("[depth %u]\n", descend(0));
        });
        ASSERT_TRUE(r.exitedWith(255)) << describe(r);
        if (!c.reportWanted) {
            EXPECT_EQ(r.out, "[closed]\n");
            continue;
        }
        const std::string head = "[closed]\n" + signalLine(11);
        ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
        EXPECT_NE(callTreeWithHandlerEntry(r.out, head.size()), "no call tree header") << r.out;
        ASSERT_GE(r.out.size(), kPromptAlone.size());
        EXPECT_EQ(r.out.substr(r.out.size() - kPromptAlone.size()), kPromptAlone) << r.out;
    }
}

TEST(CrashHandlers, SilentWithoutReport)
{
    static const struct { const char* name; int signalNumber; } cases[] = {
        { "abort", SIGABRT }, { "floating point", SIGFPE }, { "illegal", SIGILL },
        { "interrupt", SIGINT }, { "segmentation", SIGSEGV }, { "terminate", SIGTERM },
        { "quit", SIGQUIT }, { "hang-up", SIGHUP }, { "alarm", SIGALRM },
        { "user 1", SIGUSR1 }, { "user 2", SIGUSR2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = runInChild([&] {
            signal(c.signalNumber, SIG_DFL);
            startCrashHandling(false);
            if (c.signalNumber == SIGSEGV)
                segmentationFault();
            raise(c.signalNumber);
            printf("[survived]\n");
        });
        EXPECT_TRUE(r.exitedWith(255)) << describe(r);
        EXPECT_EQ(r.out, "[closed]\n");
    }
}

// Control-C: the signal line, no call tree, no wait.
TEST(CrashHandlers, InterruptReportHasNoCallTree)
{
    ChildResult r = runInChild([] {
        startCrashHandling(true);
        raise(SIGINT);
    });
    EXPECT_TRUE(r.exitedWith(255)) << describe(r);
    EXPECT_EQ(r.out, "[closed]\n" + signalLine(2));
}

TEST(CrashHandlers, IgnoredSignalStaysIgnored)
{
    ChildResult ignored = runInChild([] {
        signal(SIGHUP, SIG_IGN);
        startCrashHandling(true);
        raise(SIGHUP);
        printf("[running]\n");
    });
    EXPECT_TRUE(ignored.exitedWith(0)) << describe(ignored);
    EXPECT_EQ(ignored.out, "[running]\n");

    ChildResult caught = runInChild([] {
        signal(SIGHUP, SIG_DFL);
        startCrashHandling(false);
        raise(SIGHUP);
        printf("[running]\n");
    });
    EXPECT_TRUE(caught.exitedWith(255)) << describe(caught);
    EXPECT_EQ(caught.out, "[closed]\n");
}

// The same signal arriving again during the report ends the process at once.
TEST(CrashHandlers, RepeatedSignalEndsAtOnce)
{
    ChildResult r = runInChild([] {
        startCrashHandling(true);
        registerExitFunction([] {
            say("[again]\n");
            raise(SIGTERM);
            say("[after]\n");
        });
        raise(SIGTERM);
    });
    EXPECT_TRUE(r.exitedWith(255)) << describe(r);
    EXPECT_EQ(r.out, "[again]\n");
}

// After a segmentation fault the heap is not touched: the reserve is
// dropped and an allocation ends the process silently.
TEST(CrashHandlers, SegmentationFaultFreezesTheHeap)
{
    ChildResult r = runInChild([] {
        startCrashHandling(true);
        registerExitFunction([] {
            say(inSegmentationFault() ? "[fault 1, " : "[fault 0, ");
            say(reserveBlock == nullptr ? "reserve dropped]\n" : "reserve kept]\n");
            allocMemory(16);
            say("[allocated]\n");
        });
        segmentationFault();
    });
    EXPECT_TRUE(r.exitedWith(255)) << describe(r);
    EXPECT_EQ(r.out, "[fault 1, reserve dropped]\n");
    EXPECT_EQ(r.err, "");

    ChildResult other = runInChild([] {
        startCrashHandling(false);
        registerExitFunction([] { say(inSegmentationFault() ? "[fault 1]\n" : "[fault 0]\n"); });
        raise(SIGTERM);
    });
    EXPECT_EQ(other.out, "[fault 0]\n[closed]\n") << describe(other);
}

// A pure-virtual call reports whatever the report flag says.
TEST(CrashHandlers, PureVirtualCallReports)
{
    ChildResult r = runInChild([] {
        startCrashHandling(false);
        BuiltProbe object;
        printf("[constructed]\n");
    });
    ASSERT_TRUE(r.exitedWith(255)) << describe(r);
    const std::string head =
        "[closed]\n@__cxa_pure_virtual: " + address((uintptr_t)&__cxa_pure_virtual) + ":\n";
    ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
    EXPECT_EQ(r.out.substr(head.size()),
              "@afficherArbreAppel: " + treeAddress((uintptr_t)&afficherArbreAppel) +
                  "\nCall tree:\n " + fakeCallerText(3) + " " +
                  fakeCallerText(2) + " " + fakeCallerText(1) + "\n" +
                  kPromptAlone);
}

// Four entries to a line; a full last line gets no extra line feed.
TEST(CrashHandlers, CallTreeLayout)
{
    ChildResult r = runInChild([] {
        while (callTreeRingPointer != callTreeRing)
            callTreeLeave();
        callTreeEnter((const void*)(fakeCaller(1) + 1));
        installCrashHandlers();
        for (unsigned i = 2; i <= 8; ++i)
            callTreeEnter((const void*)(fakeCaller(i) + 1));
        afficherArbreAppel();
    });
    ASSERT_TRUE(r.exitedWith(0)) << describe(r);
    std::string expected = "@afficherArbreAppel: " + treeAddress((uintptr_t)&afficherArbreAppel) +
                           "\nCall tree:\n";
    for (unsigned i = 8; i >= 1; --i)
        expected += " " + fakeCallerText(i) + (i % 4 == 1 ? "\n" : "");
    EXPECT_EQ(r.out, expected + kPromptAlone);
}

}  // namespace
