// TerminalSize.h -- the size the terminal reports.
#ifndef TARVELKIT_HOST_TERMINAL_SIZE_H
#define TARVELKIT_HOST_TERMINAL_SIZE_H

// The terminal's size in characters, asked of standard output, then of
// standard input; false when neither tells a size with both numbers set.
bool readTerminalSize(int* columns, int* lines);

#endif
