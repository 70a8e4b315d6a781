// Sync and reboot with the system calls replaced: no test ever signals
// process 1.
#include "linux/PowerControl.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Writes every call to standard error, where the death tests read it.
class RecordingPower : public PowerHost
{
public:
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

void rebootInChild(bool success, bool shutdownArrives, bool termIgnored)
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    if (termIgnored)
        signal(SIGTERM, SIG_IGN);
    RecordingPower power(shutdownArrives);
    setPowerHost(&power);
    rebootComputer(success);
}

}  // namespace

TEST(PowerControlDeathTest, RebootThatTheSystemDoesNotCarryOut)
{
    const char* sequence = "\\[sync\\]\\[pause 500\\]\\[reboot\\]\\[pause 10000\\]"
                           "Program cannot reboot computer, you have to do it yourself.";
    EXPECT_EXIT(rebootInChild(true, false, false), ::testing::ExitedWithCode(0), sequence);
    EXPECT_EXIT(rebootInChild(false, false, false), ::testing::ExitedWithCode(3), sequence);
}

TEST(PowerControlDeathTest, ShutdownSignalEndsTheProcess)
{
    EXPECT_EXIT(rebootInChild(true, true, false), ::testing::KilledBySignal(SIGTERM),
                "\\[sync\\]\\[pause 500\\]\\[reboot\\]$");
}

TEST(PowerControlDeathTest, IgnoredShutdownSignalStaysIgnored)
{
    EXPECT_EXIT(rebootInChild(false, true, true), ::testing::ExitedWithCode(3),
                "\\[reboot\\]\\[pause 10000\\]Program cannot reboot computer");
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
    PowerHost* previous = setPowerHost(&sequence);
    syncDisks();
    setPowerHost(previous);
    EXPECT_EQ(sequence.calls, "sync pause 500");
}
