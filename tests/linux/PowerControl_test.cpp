// Sync and reboot with the system calls replaced: no test ever signals
// process 1.
#include "host/PowerControl.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "support/ChildProcess.h"

namespace {

// Writes every call to standard error, in order.
class RecordingPower : public PowerHost
{
public:
    // When shutdownArrives is set, requestReboot raises SIGTERM, standing for the system ending
    // the process.
    explicit RecordingPower(bool shutdownArrives) : shutdownArrives_(shutdownArrives) {}

    void syncAll() override { fprintf(stderr, "[sync]"); }
    void pauseMilliseconds(unsigned milliseconds) override { fprintf(stderr, "[pause %u]", milliseconds); }
    void requestReboot() override
    {
        fprintf(stderr, "[reboot]");
        if (shutdownArrives_)
            raise(SIGTERM);
    }

private:
    bool shutdownArrives_;
};

// The reboot runs in a child process, so its exit or signal does not end the test; termIgnored
// ignores SIGTERM before the call.
ChildResult rebootInChild(bool success, bool shutdownArrives, bool termIgnored)
{
    return runInChild([=] {
        if (termIgnored)
            signal(SIGTERM, SIG_IGN);
        RecordingPower power(shutdownArrives);
        setPowerHost(&power);
        rebootComputer(success);
    });
}

const char* const kCannotReboot = "Program cannot reboot computer, you have to do it yourself.";

}  // namespace

TEST(PowerControl, RebootThatTheSystemDoesNotCarryOut)
{
    static const struct { bool success; bool termIgnored; int status; } cases[] = {
        { true, false, 0 }, { false, false, 3 },
        { false, true, 3 },   // SIGTERM was ignored: it stays ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.success) + " " + std::to_string(c.termIgnored));
        ChildResult result = rebootInChild(c.success, c.termIgnored, c.termIgnored);
        EXPECT_TRUE(result.exitedWith(c.status)) << describe(result);
        // After the reboot request the child waits 10 seconds, then prints kCannotReboot on
        // standard output.
        EXPECT_EQ(result.err, "[sync][pause 500][reboot][pause 10000]");
        EXPECT_NE(result.out.find(kCannotReboot), std::string::npos) << describe(result);
    }
}

// When SIGTERM is raised and not ignored, the child dies during the request: there is no 10-second
// wait and no message.
TEST(PowerControl, ShutdownSignalEndsTheProcess)
{
    ChildResult result = rebootInChild(true, true, false);
    EXPECT_EQ(result.signal, SIGTERM) << describe(result);
    EXPECT_EQ(result.err, "[sync][pause 500][reboot]");
    EXPECT_EQ(result.out.find(kCannotReboot), std::string::npos);
}

TEST(PowerControl, SyncWaitsHalfASecondAfterSyncing)
{
    class Sequence : public PowerHost
    {
    public:
        std::string calls;
        void syncAll() override { calls += "sync "; }
        void pauseMilliseconds(unsigned milliseconds) override { calls += "pause " + std::to_string(milliseconds); }
        void requestReboot() override { calls += "reboot "; }
    } sequence;
    // setPowerHost returns the host it replaces, which is restored afterwards.
    PowerHost* previous = setPowerHost(&sequence);
    syncDisks();
    pauseMilliseconds(3000);   // the system layer's other waits go the same way
    setPowerHost(previous);
    // No space follows "500" because pauseMilliseconds in this class appends none.
    EXPECT_EQ(sequence.calls, "sync pause 500pause 3000");
}
