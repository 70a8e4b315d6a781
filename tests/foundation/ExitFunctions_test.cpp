// The exit-function stack: order, re-registration, the 65th entry, the
// crash reserve and the report flag.
#include "foundation/ExitFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "foundation/CrashHandlers.h"
#include "support/ChildProcess.h"

namespace {

std::string ran;

TEST(ExitFunctions, RunLastRegisteredFirstAndOnce)
{
    ran.clear();
    EXPECT_EQ(registerExitFunction([] { ran += "A"; }), 1u);
    EXPECT_EQ(registerExitFunction([] { ran += "B"; }), 2u);
    EXPECT_EQ(registerExitFunction([] { ran += "C"; }), 3u);
    runExitFunctions();
    EXPECT_EQ(ran, "CBA");
    runExitFunctions();
    EXPECT_EQ(ran, "CBA");
}

// A module whose work is not finished registers itself again: it runs next,
// before the functions registered earlier.
bool requeued;

TEST(ExitFunctions, FunctionRegisteredWhileRunningRunsNext)
{
    ran.clear();
    requeued = false;
    registerExitFunction([] { ran += "first "; });
    registerExitFunction([] {
        ran += "busy ";
        if (!requeued) {
            requeued = true;
            registerExitFunction([] { ran += "requeued "; });
        }
    });
    runExitFunctions();
    EXPECT_EQ(ran, "busy requeued first ");
}

TEST(ExitFunctions, ReserveFreedFirstAndReportFlagCleared)
{
    ran.clear();
    reserveBlock = malloc(32);
    setSignalReport(true);
    registerExitFunction([] { ran += reserveBlock == nullptr ? "freed" : "held"; });
    runExitFunctions();
    EXPECT_EQ(ran, "freed");
    EXPECT_EQ(reserveBlock, nullptr);
    EXPECT_FALSE(isSignalReportWanted());
}

// After a segmentation fault the reserve is dropped, not freed: freeing a
// block that is not the heap's would abort the child.
TEST(ExitFunctions, ReserveDroppedAfterSegmentationFault)
{
    ChildResult r = runInChild([] {
        static char notFromTheHeap[64];
        setInSegmentationFault();
        reserveBlock = notFromTheHeap;
        runExitFunctions();
        printf("[dropped %d]\n", reserveBlock == nullptr ? 1 : 0);
    });
    EXPECT_TRUE(r.exitedWith(0)) << describe(r);
    EXPECT_EQ(r.out, "[dropped 1]\n");
    EXPECT_EQ(r.err, "");
}

TEST(ExitFunctions, SixtyFifthStopsTheProgram)
{
    ChildResult r = runInChild([] {
        for (int i = 0; i < 64; ++i)
            registerExitFunction([] { printf("."); });
        registerExitFunction([] { printf("[65th]"); });
        printf("[registered]\n");
    });
    EXPECT_TRUE(r.exitedWith(1)) << describe(r);
    // The 64 run before the message, then the call tree follows.
    const std::string head = std::string(64, '.') +
                             "operation not permitted\n-- Press Return to continue --\n"
                             "@afficherArbreAppel: ";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_NE(r.out.find("\nCall tree:\n"), std::string::npos) << r.out;
}

// Crash handling registers the stack with the C library: a plain exit runs it.
TEST(ExitFunctions, NormalExitRunsTheStack)
{
    ChildResult r = runInChild([] {
        installCrashHandlers();
        registerExitFunction([] { printf("[cleaned]\n"); });
        exit(0);
    });
    EXPECT_TRUE(r.exitedWith(0)) << describe(r);
    EXPECT_EQ(r.out, "[cleaned]\n");
}

}  // namespace
