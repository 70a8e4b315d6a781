// TerminalLaunch.h -- the process calls and the terminal vector behind the
// relaunch of the program inside a new terminal window.
#ifndef TARVELKIT_LINUX_TERMINAL_LAUNCH_H
#define TARVELKIT_LINUX_TERMINAL_LAUNCH_H

#include <sys/types.h>

#include "host/TerminalLaunch.h"

// The process calls behind a relaunch; tests put their own in place.
class ProcessHost
{
public:
    virtual ~ProcessHost() {}
    virtual bool inputIsTerminal() = 0;
    // fork: 0 in the child, the child's id in the parent, -1 on failure.
    virtual pid_t startChild() = 0;
    // execvp: returns only on failure, with errno set.
    virtual void execute(const char* file, char* const* vector) = 0;
    // Reports a failure to the system log, the console and standard error.
    virtual void logFailure(const char* text, const char* reason) = 0;
};

// Installs a host (null: the running system); returns the previous one.
ProcessHost* setProcessHost(ProcessHost* host);

// The vector that starts the program in terminal: the terminal, "-e", then
// the program's arguments with the words in place from switchPosition on
// (never past the last argument), or appended when switchPosition is -1.
// Null-terminated; free it with freeTerminalVector.
char** buildTerminalVector(const char* terminal, int argumentCount, const char* const* arguments,
                           int switchPosition, int wordCount, const char* const* words);
void freeTerminalVector(char** vector);

#endif
