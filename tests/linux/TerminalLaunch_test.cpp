// The relaunch in a terminal: the argument vector, when nothing is done,
// and the parent and child paths with the process calls replaced.
#include "linux/TerminalLaunch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "host/TerminalLocale.h"
#include "support/ChildProcess.h"

namespace {

// Joins a null-terminated vector with single spaces. Words are not quoted, so "a b" reads the same
// as two words.
std::string joined(char** vector)
{
    std::string text;
    for (char** p = vector; *p != nullptr; ++p)
        text += std::string(text.empty() ? "" : " ") + *p;
    return text;
}

// The two words put in place of "-term" and its value. With "-term no" the relaunched program does
// nothing, as the NothingToDo case shows.
const char* const kReplacement[] = { "-term", "no" };

// Standard input, the fork result and exec's failure are given; every call
// is written to standard error for the death tests.
class ScriptedProcess : public ProcessHost
{
public:
    ScriptedProcess(bool inputIsTerminal, pid_t forkResult)
        : inputIsTerminal_(inputIsTerminal), forkResult_(forkResult) {}

    bool inputIsTerminal() override { return inputIsTerminal_; }
    // A negative fork result sets EAGAIN, so the logged reason is "Resource temporarily
    // unavailable". The tag shows whether the locale was set before the fork.
    pid_t startChild() override
    {
        ++forks;
        fprintf(stderr, "[fork%s]", isTerminalLocaleNeverSet() ? "" : " after locale");
        if (forkResult_ < 0)
            errno = EAGAIN;
        return forkResult_;
    }
    // Never replaces the process. It records the call and sets ENOENT as a failed exec would, so
    // the caller's failure path runs.
    void execute(const char* file, char* const* vector) override
    {
        fprintf(stderr, "[exec %s: %s]", file, joined((char**)vector).c_str());
        errno = ENOENT;
    }
    void logFailure(const char* text, const char* reason) override
    {
        fprintf(stderr, "[log %s|%s]", text, reason);
    }
    int forks = 0;

private:
    bool inputIsTerminal_;
    pid_t forkResult_;
};

class AcceptingLocale : public LocaleHost
{
public:
    bool setLocale(const char*) override { return true; }
};

}  // namespace

TEST(TerminalLaunch, ArgumentVectors)
{
    // The position is the index of "-term", or -1 when there is none. The terminal and "-e" come
    // first. The replacement takes the place of "-term" and its value, or is appended when absent.
    // With "-term" last (index 2 of 3), only the first replacement word takes its slot and "no" is
    // dropped.
    static const struct {
        const char* terminal; std::vector<const char*> arguments; int position; const char* vector;
    } cases[] = {
        { "xterm", { "tarvelkt", "-term", "xterm", "-s" }, 1, "xterm -e tarvelkt -term no -s" },
        { "xterm", { "tarvelkt", "-s", "-term", "konsole" }, 2, "xterm -e tarvelkt -s -term no" },
        { "xterm", { "tarvelkt", "-s" }, -1, "xterm -e tarvelkt -s -term no" },
        { "xterm", { "tarvelkt" }, -1, "xterm -e tarvelkt -term no" },
        // Never past the last argument: only the first word fits.
        { "konsole", { "tarvelkt", "-s", "-term" }, 2, "konsole -e tarvelkt -s -term" },
        { "xterm", { "tarvelkt", "a b", "-term", "x" }, 2, "xterm -e tarvelkt a b -term no" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vector);
        // The vector is allocated by the builder and must go back through freeTerminalVector.
        char** vector = buildTerminalVector(c.terminal, (int)c.arguments.size(), c.arguments.data(),
                                            c.position, 2, kReplacement);
        EXPECT_EQ(joined(vector), c.vector);
        freeTerminalVector(vector);
    }
}

TEST(TerminalLaunch, NothingToDo)
{
    static const char* const arguments[] = { "tarvelkt", "-s" };
    // Each case alone stops the launch: "-term no", input already on a terminal, or no DISPLAY.
    // The fork result 1 is never reached, and forks staying 0 proves startChild was not called.
    static const struct { const char* terminal; bool inputIsTerminal; const char* display; const char* why; } cases[] = {
        { "no", false, ":0", "-term no" },
        { nullptr, true, ":0", "started from a terminal" },
        { nullptr, false, nullptr, "no display" },
    };
    // DISPLAY is saved and put back because the cases change the test process's environment.
    const char* savedDisplay = getenv("DISPLAY");
    std::string saved = savedDisplay ? savedDisplay : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        ScriptedProcess process(c.inputIsTerminal, 1);
        // The previous host is kept and restored, so later tests do not see a dead stack object.
        ProcessHost* previous = setProcessHost(&process);
        launchInTerminal(c.terminal, 2, arguments, -1, 2, kReplacement);
        setProcessHost(previous);
        EXPECT_EQ(process.forks, 0);
    }
    if (savedDisplay)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

namespace {

// Null terminal means no "-term" was given: position -1 and only "tarvelkt -term" as arguments, so
// "-term" is a plain word. If launchInTerminal ever returns, "[returned]" and status 5 show it.
ChildResult launchInChild(const char* terminal, pid_t forkResult)
{
    return runInChild([=] {
        static const char* const arguments[] = { "tarvelkt", "-term", "konsole", "-s" };
        ScriptedProcess process(false, forkResult);
        AcceptingLocale locale;
        setProcessHost(&process);
        setLocaleHost(&locale);
        setenv("DISPLAY", ":0", 1);
        int position = terminal != nullptr ? 1 : -1;
        int count = terminal != nullptr ? 4 : 2;
        launchInTerminal(terminal, count, arguments, position, 2, kReplacement);
        fprintf(stderr, "[returned]");
        _exit(5);
    });
}

}  // namespace

TEST(TerminalLaunch, ParentEndsOnceTheChildRuns)
{
    // A positive fork result is the parent path. Status 0 with no "[returned]" means the parent
    // ended there instead of going on.
    ChildResult result = launchInChild("konsole", 4242);
    EXPECT_TRUE(result.exitedWith(0)) << describe(result);
    EXPECT_EQ(result.err, "[fork after locale]");
}

TEST(TerminalLaunch, ChildExecutesTheVectorAndLeavesWhenExecFails)
{
    // Fork result 0 is the child path. "-term konsole" at index 1 becomes "-term no", the failed
    // exec is logged with strerror(ENOENT), and the child ends with 1.
    ChildResult result = launchInChild("konsole", 0);
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_EQ(result.err, "[fork after locale][exec konsole: konsole -e tarvelkt -term no -s]"
                          "[log Unable to launch terminal:|No such file or directory]");

    // From a desktop launcher: xterm, and the words appended.
    result = launchInChild(nullptr, 0);
    // Without "-term" the terminal is xterm, and the replacement is appended after the plain
    // "-term" word.
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(result.err.find("[exec xterm: xterm -e tarvelkt -term -term no]"), std::string::npos)
        << describe(result);
}

TEST(TerminalLaunch, FailedForkIsLogged)
{
    // A failed fork is logged and ends with status 1, and exec is never called.
    ChildResult result = launchInChild("konsole", -1);
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_EQ(result.err, "[fork after locale]"
                          "[log Unable to create process to launch terminal:|Resource temporarily unavailable]");
}
