// Flush and reboot of the Windows builds with the system calls replaced:
// no test ever shuts a system down or waits the ten seconds.
#include "windows/devices/PowerControl.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>

#include "ChildPrograms.h"

namespace {

// Prints each call, in the order of the output around it.
class RecordingPower : public PowerHost
{
public:
    // Each call prints a bracketed tag into the redirected output, so each case can compare the
    // exact order of calls with the text that follows them.
    void syncAll() override { printf("[sync]"); }
    // Prints the length asked for instead of waiting; this is how the table sees both the 500 ms
    // pause after the flush and the 10000 ms wait after ExitWindowsEx.
    void pauseMilliseconds(unsigned milliseconds) override { printf("[pause %u]", milliseconds); }
    void requestReboot() override { printf("[request]"); }
};

// One row of answers for the scripted system calls; across the table's seven cases these answers
// choose which reboot path the code takes.
struct T_Script
{
    // Answer of isWindowsNT: false ends the run right after the flush and its pause, with the
    // message and no privilege call.
    bool nt;
    bool privilege;
    // Answer of isPreinstallationEnvironment: true sends the reboot through NtShutdownSystem
    // instead of ExitWindowsEx.
    bool miniNt;
    bool shutdownWorks;
    bool exitWorks;
    bool shutdownEvent;   // the system's event arrives during ExitWindowsEx
};

class ScriptedShutdown : public ShutdownCalls
{
public:
    explicit ScriptedShutdown(const T_Script& script) : script_(script) {}
    bool isWindowsNT() override { return script_.nt; }
    bool enableShutdownPrivilege() override
    {
        printf("[privilege on]");
        return script_.privilege;
    }
    void disableShutdownPrivilege() override { printf("[privilege off]"); }
    void watchShutdownEvent() override { printf("[watch]"); }
    bool isPreinstallationEnvironment() override { return script_.miniNt; }
    bool shutdownSystem() override
    {
        printf("[NtShutdownSystem]");
        return script_.shutdownWorks;
    }
    bool exitWindows() override
    {
        printf("[ExitWindowsEx]");
        // Raises the shutdown event from inside ExitWindowsEx, so the code sees it before its
        // 10000 ms wait; in the table that case skips both the wait and the message.
        if (script_.shutdownEvent)
            rebootControlHandler(CTRL_SHUTDOWN_EVENT);
        return script_.exitWorks;
    }

private:
    T_Script script_;
};

// Runs only inside each EXPECT_EXIT child and never in the parent, so each child's statics are
// first built here from that child's own case; rebootComputer is expected to end the process.
void rebootWith(const ChildOutput& output, const T_Script& script, bool success)
{
    output.redirect();
    static RecordingPower power;
    static ScriptedShutdown* shutdown = new ScriptedShutdown(script);
    setPowerHost(&power);
    setShutdownCalls(shutdown);
    rebootComputer(success);
}

const char* const kCannotReboot = "Program cannot reboot computer, you have to do it yourself.";

}  // namespace

TEST(PowerControl, RebootPaths)
{
    // In every row the exit status is 0 when success is true and 3 when it is false, whatever path
    // the script takes; message says whether the cannot-reboot text follows the calls.
    static const struct {
        const char* what;
        T_Script script;
        bool success;
        int status;
        const char* calls;
        bool message;
    } cases[] = {
        { "Windows 9x", { false, true, false, false, false, false }, true, 0, "[sync][pause 500]", true },
        { "privilege refused", { true, false, false, false, true, false }, false, 3,
          "[sync][pause 500][privilege on]", true },
        { "pre-installation environment: no wait", { true, true, true, true, false, false }, true, 0,
          "[sync][pause 500][privilege on][watch][NtShutdownSystem][privilege off]", false },
        { "NtShutdownSystem refused", { true, true, true, false, true, false }, false, 3,
          "[sync][pause 500][privilege on][watch][NtShutdownSystem][privilege off]", true },
        { "ExitWindowsEx, no shutdown event", { true, true, false, false, true, false }, true, 0,
          "[sync][pause 500][privilege on][watch][ExitWindowsEx][privilege off][pause 10000]", true },
        { "ExitWindowsEx refused", { true, true, false, false, false, false }, false, 3,
          "[sync][pause 500][privilege on][watch][ExitWindowsEx][privilege off]", true },
        { "ExitWindowsEx and the shutdown event", { true, true, false, false, true, true }, false, 3,
          "[sync][pause 500][privilege on][watch][ExitWindowsEx][privilege off]", false },
    };
    ChildOutput output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty pattern accepts any stderr, so only the exit code is checked here.
        EXPECT_EXIT(rebootWith(output, c.script, c.success), testing::ExitedWithCode(c.status), "");
        // The captured text is only read where output.inParent() holds.
        if (!output.inParent())
            continue;
        std::string text = output.text();
        EXPECT_EQ(text.substr(0, strlen(c.calls)), c.calls) << text;
        // Clamps the start to the text's length, because substr throws for a position past the
        // end; a child that printed only "[sync]" leaves rest empty instead of aborting the test.
        std::string rest = text.substr(strlen(c.calls) < text.size() ? strlen(c.calls) : text.size());
        // With a message, the text must begin right after the calls; without one, nothing at all
        // may follow.
        if (c.message)
            EXPECT_EQ(rest.find(kCannotReboot), 0u) << text;
        else
            EXPECT_EQ(rest, "") << text;
    }
}

TEST(PowerControl, EveryWaitGoesThroughThePauseSeam)
{
    class Sequence : public PowerHost
    {
    public:
        std::string calls;
        void syncAll() override { calls += "flush "; }
        void pauseMilliseconds(unsigned milliseconds) override { calls += "pause " + std::to_string(milliseconds) + " "; }
        void requestReboot() override { calls += "reboot "; }
    } sequence;
    // setPowerHost hands back the host it replaced, and that host is put back so later tests keep
    // it.
    PowerHost* previous = setPowerHost(&sequence);
    syncDisks();
    pauseMilliseconds(3000);
    setPowerHost(previous);
    // syncDisks is a flush followed by its own 500 ms pause, both made through the host.
    EXPECT_EQ(sequence.calls, "flush pause 500 pause 3000 ");
}

TEST(PowerControl, OnlyTheShutdownEventIsNoted)
{
    // Every event goes on to the next handler.
    EXPECT_FALSE(rebootControlHandler(CTRL_C_EVENT));
    // The shutdown event, which the reboot path notices (see the table's last row), still returns
    // FALSE like any other event, so later handlers run as well.
    EXPECT_FALSE(rebootControlHandler(CTRL_SHUTDOWN_EVENT));
}
