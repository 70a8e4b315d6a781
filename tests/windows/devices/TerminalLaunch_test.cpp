// The -term switch of the Windows builds: the new console is made with
// QuickEdit off while the user's own value (or its absence) is kept. The
// registry is the real one of the test's prefix; the console calls are
// replaced.
#include "windows/devices/TerminalLaunch.h"

#include <gtest/gtest.h>
#include <string>

#include "ChildPrograms.h"

namespace {

// The current user's QuickEdit: its DWORD, or -1 when there is none.
long long quickEdit()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Console", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0, size = sizeof(value), type = 0;
    LONG read = RegQueryValueExA(key, "QuickEdit", nullptr, &type, (BYTE*)&value, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_DWORD ? (long long)value : -1;
}

// Sets QuickEdit to value, or deletes it for -1.
void setQuickEdit(long long value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Console", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value < 0) {
        RegDeleteValueA(key, "QuickEdit");
    } else {
        DWORD dword = (DWORD)value;
        RegSetValueExA(key, "QuickEdit", 0, REG_DWORD, (const BYTE*)&dword, sizeof(dword));
    }
    RegCloseKey(key);
}

// Records the calls, with the QuickEdit value each console call saw.
class RecordingConsole : public ConsoleCalls
{
public:
    explicit RecordingConsole(bool nt, bool allocWorks = true) : nt_(nt), allocWorks_(allocWorks) {}
    std::string calls;

    bool isWindowsNT() override { return nt_; }
    bool freeConsole() override
    {
        calls += "free(" + std::to_string(quickEdit()) + ") ";
        return true;
    }
    bool allocConsole() override
    {
        calls += "alloc(" + std::to_string(quickEdit()) + ") ";
        return allocWorks_;
    }
    void addControlHandler(PHANDLER_ROUTINE) override { calls += "handler"; }

private:
    bool nt_;
    bool allocWorks_;
};

BOOL WINAPI noControlHandling(DWORD) { return FALSE; }

const char* const kArguments[] = { "tarvelkt.exe", "-term", "xterm", "-s" };
const char* const kWords[] = { "-term", "no" };

// Saves the user's QuickEdit for the test and puts it back.
class QuickEditKept : public testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = quickEdit();
        setTerminalControlHandler(noControlHandling);
    }
    void TearDown() override
    {
        setQuickEdit(saved_);
        setConsoleCalls(nullptr);
        setTerminalControlHandler(nullptr);
    }

private:
    long long saved_ = -1;
};

}  // namespace

TEST_F(QuickEditKept, NewConsoleIsMadeWithQuickEditOff)
{
    static const struct { long long before; const char* calls; } cases[] = {
        { 1, "free(0) alloc(0) handler" },
        { -1, "free(0) alloc(0) handler" },   // none stays none
        { 0, "free(0) alloc(0) handler" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        setQuickEdit(c.before);
        RecordingConsole console(true);
        setConsoleCalls(&console);
        launchInTerminal(nullptr, 1, kArguments, -1, 2, kWords);
        EXPECT_EQ(console.calls, c.calls);
        EXPECT_EQ(quickEdit(), c.before);
    }
}

TEST_F(QuickEditKept, Windows9xOnlyReplacesTheConsole)
{
    setQuickEdit(1);
    RecordingConsole console(false);
    setConsoleCalls(&console);
    launchInTerminal(nullptr, 1, kArguments, -1, 2, kWords);
    EXPECT_EQ(console.calls, "free(1) alloc(1) handler");
    EXPECT_EQ(quickEdit(), 1);
}

TEST_F(QuickEditKept, NoKeepsTheConsole)
{
    setQuickEdit(1);
    RecordingConsole console(true);
    setConsoleCalls(&console);
    launchInTerminal("no", 4, kArguments, 1, 2, kWords);
    EXPECT_EQ(console.calls, "");
    EXPECT_EQ(quickEdit(), 1);
}

namespace {

void launchWith(const ChildOutput& output, const char* terminal, bool allocWorks)
{
    output.redirect();
    static RecordingConsole* console = new RecordingConsole(true, allocWorks);
    setConsoleCalls(console);
    launchInTerminal(terminal, 4, kArguments, terminal != nullptr ? 1 : -1, 2, kWords);
    printf("returned");
    exit(0);
}

}  // namespace

TEST_F(QuickEditKept, RefusalsEndTheRunWithTheirTexts)
{
    static const struct { const char* terminal; bool allocWorks; const char* text; } cases[] = {
        { "xterm", true, "Value \"xterm\" is not allowed for option -term\n(no).\n" },
        { nullptr, false, "Cannot initialize output console.\n" },
    };
    ChildOutput output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setQuickEdit(1);
        EXPECT_EXIT(launchWith(output, c.terminal, c.allocWorks), testing::ExitedWithCode(1), "");
        if (output.inParent()) {
            EXPECT_EQ(output.text().find(c.text), 0u) << output.text();
            EXPECT_EQ(quickEdit(), 1);   // put back before the stop
        }
    }
}
