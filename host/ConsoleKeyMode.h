// ConsoleKeyMode.h -- the terminal mode of the line-mode console: raw 8-bit
// keys without echo, read without waiting.
#ifndef TARVELKIT_HOST_CONSOLE_KEY_MODE_H
#define TARVELKIT_HOST_CONSOLE_KEY_MODE_H

// Puts standard input in that mode (Return arrives as 13, every key at
// once), remembering what it was; parts the system refuses stay as they are.
void enterConsoleKeyMode();

// True while standard input is a terminal in the raw mode set above; a
// pipe or a file is never raw.
bool isConsoleKeyModeRaw();

// Puts back each part that enterConsoleKeyMode changed, once. Only makes
// system calls, so it may run inside a signal handler.
void leaveConsoleKeyMode();

#endif
