// ScreenFormat.h -- the text of one printScreen call.
#ifndef TARVELKIT_TUI_SCREEN_SCREEN_FORMAT_H
#define TARVELKIT_TUI_SCREEN_SCREEN_FORMAT_H

#include <cstdarg>
#include <cstddef>

// Expands the format into buffer by the program's formatter, cut to
// size - 1 bytes; returns the length, 0 when there is nothing to print.
int formatScreenText(char* buffer, size_t size, const char* format, va_list arguments);

#endif
