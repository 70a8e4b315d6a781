// TerminalLaunch.h -- the relaunch of the program inside a new terminal
// window (-term, or a start from a desktop launcher).
#ifndef TARVELKIT_HOST_TERMINAL_LAUNCH_H
#define TARVELKIT_HOST_TERMINAL_LAUNCH_H

// Returns when there is nothing to do: terminal is "no", or no terminal was
// named and standard input is a terminal or DISPLAY is unset ("xterm" is
// used otherwise). Else starts the terminal and ends this process: status 0
// once the child runs, 1 when it cannot be started.
void launchInTerminal(const char* terminal, int argumentCount, const char* const* arguments,
                      int switchPosition, int wordCount, const char* const* words);

#endif
