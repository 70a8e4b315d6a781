// ConsoleRows.h -- reading the line-mode console's numbered lists from what
// a pty session showed.
#ifndef TARVELKIT_TESTS_SUPPORT_CONSOLE_ROWS_H
#define TARVELKIT_TESTS_SUPPORT_CONSOLE_ROWS_H

#include <string>

// The number the last list on screen gives to a row, or -1 when the screen
// has no such row.
int rowNumber(const std::string& screen, const std::string& row);

#endif
