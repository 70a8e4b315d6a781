// LineConsole.h -- what the line-mode interface asks of the system's
// console: its bell, and how it wraps a line that fills its width.
#ifndef TARVELKIT_HOST_LINE_CONSOLE_H
#define TARVELKIT_HOST_LINE_CONSOLE_H

// Rings once: the terminal's bell character on Linux, the system's beep on
// Windows.
void ringConsoleBell();

// True where a line that fills the console's width moves the cursor to the
// next line at once, so a line break after it makes one more line (the
// Windows console); a terminal that waits for the next character to wrap
// answers false.
bool consoleWrapsFullLines();

// True when standard output goes to a console or terminal, false when it
// goes to a file or a pipe.
bool consoleOutputIsTerminal();

#endif
