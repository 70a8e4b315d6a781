// SystemStart.h -- the steps of the program's start that only one system
// has something to do in.
#ifndef TARVELKIT_HOST_SYSTEM_START_H
#define TARVELKIT_HOST_SYSTEM_START_H

// Right after the crash handlers: opens what the system layer keeps for the
// whole run (the vwin32 device on Windows 9x) and puts its closing on the
// exit-function stack.
void openSystemDevices();

// Once the exit handler is in place, before the command line is read:
// marks the console as the program's (its window title on Windows), so it
// shows even when the command line is refused.
void markConsoleAsOurs();

#endif
