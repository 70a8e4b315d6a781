// TerminalLaunch.cpp -- a new console for the run, created with QuickEdit
// off while the user's own setting is kept.
#include "windows/devices/TerminalLaunch.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "windows/devices/ServiceMessages.h"
#include "windows/devices/SystemVersions.h"

bool ConsoleCalls::isWindowsNT() { return ::isWindowsNT(); }

bool ConsoleCalls::freeConsole() { return FreeConsole() != 0; }

bool ConsoleCalls::allocConsole() { return AllocConsole() != 0; }

void ConsoleCalls::addControlHandler(PHANDLER_ROUTINE handler) { SetConsoleCtrlHandler(handler, TRUE); }

static ConsoleCalls hostConsoleCalls;
static ConsoleCalls* consoleCalls = &hostConsoleCalls;
static PHANDLER_ROUTINE terminalControlHandler;

ConsoleCalls* setConsoleCalls(ConsoleCalls* calls)
{
    ConsoleCalls* previous = consoleCalls;
    consoleCalls = calls != nullptr ? calls : &hostConsoleCalls;
    return previous;
}

void setTerminalControlHandler(PHANDLER_ROUTINE handler) { terminalControlHandler = handler; }

// Frees the console and, when that worked, allocates a new one; false when
// the new one could not be made.
static bool replaceConsole()
{
    if (!consoleCalls->freeConsole())
        return true;
    return consoleCalls->allocConsole();
}

// The new console takes its settings from the user's Console key when it
// is created: QuickEdit is set to 0 around the creation, then the user's
// value goes back, or goes away again when there was none. A value that
// exists but cannot be read back whole is left alone, console and all, as
// it could not be restored.
static bool replaceConsoleWithoutQuickEdit()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Console", 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return true;
    DWORD type = 0;
    BYTE saved[8];
    DWORD savedSize = sizeof(saved);
    LONG read = RegQueryValueExA(key, "QuickEdit", nullptr, &type, saved, &savedSize);
    DWORD off = 0;
    bool replaced = true;
    if ((read == ERROR_SUCCESS || read == ERROR_FILE_NOT_FOUND)
        && RegSetValueExA(key, "QuickEdit", 0, REG_DWORD, (const BYTE*)&off, sizeof(off)) == ERROR_SUCCESS) {
        replaced = replaceConsole();
        if (read == ERROR_SUCCESS)
            RegSetValueExA(key, "QuickEdit", 0, type, saved, savedSize);
        else
            RegDeleteValueA(key, "QuickEdit");
    }
    RegCloseKey(key);
    return replaced;
}

void launchInTerminal(const char* terminal, int argumentCount, const char* const* arguments,
                      int switchPosition, int wordCount, const char* const* words)
{
    (void)wordCount;
    (void)words;
    if (terminal != nullptr) {
        if (strcmp(terminal, "no") == 0)
            return;
        const char* option = switchPosition >= 0 && switchPosition < argumentCount ? arguments[switchPosition]
                                                                                   : "-term";
        char* text = formatAllocated(messageText(msgValueNotInList), terminal, " ", option, "no");
        fatalError(text, 0, 1);
    }

    bool replaced = consoleCalls->isWindowsNT() ? replaceConsoleWithoutQuickEdit() : replaceConsole();
    if (!replaced)
        fatalError(messageText(msgConsoleCannotInitialize), 0, 1);
    if (terminalControlHandler != nullptr)
        consoleCalls->addControlHandler(terminalControlHandler);
}
