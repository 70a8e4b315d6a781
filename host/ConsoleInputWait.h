// ConsoleInputWait.h -- waiting for the console's input.
#ifndef TARVELKIT_HOST_CONSOLE_INPUT_WAIT_H
#define TARVELKIT_HOST_CONSOLE_INPUT_WAIT_H

// Sleeps until standard input can be read (or has hung up).
void waitForConsoleInput();

// Whether standard input is a terminal (a console), where someone may
// answer; false for a file, a pipe or a closed input.
bool consoleInputIsTerminal();

// Sleeps at most the milliseconds for standard input; true when it can be
// read (or has hung up) before they pass.
bool waitForConsoleInputFor(int milliseconds);

#endif
