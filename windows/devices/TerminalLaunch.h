// TerminalLaunch.h -- the -term switch of the Windows builds: without "no",
// the program leaves its console for a new one with QuickEdit off, so that
// a click in the window cannot freeze its output.
#ifndef TARVELKIT_WINDOWS_DEVICES_TERMINAL_LAUNCH_H
#define TARVELKIT_WINDOWS_DEVICES_TERMINAL_LAUNCH_H

#include <windows.h>

#include "host/TerminalLaunch.h"

// The console calls behind the new console; tests derive from the base,
// which answers with the running system.
class ConsoleCalls
{
public:
    virtual ~ConsoleCalls() {}
    virtual bool isWindowsNT();
    virtual bool freeConsole();
    virtual bool allocConsole();
    // Installs handler among the console-control handlers.
    virtual void addControlHandler(PHANDLER_ROUTINE handler);
};

// Installs calls (null: the running system); returns the previous ones.
ConsoleCalls* setConsoleCalls(ConsoleCalls* calls);

// The console-control handler that launchInTerminal installs once the
// console is settled (the crash handling's); null installs none.
void setTerminalControlHandler(PHANDLER_ROUTINE handler);

#endif
