// ConsoleRows.cpp -- numbered rows of line-mode lists.
#include "ConsoleRows.h"

#include <cstdlib>

int rowNumber(const std::string& screen, const std::string& row)
{
    // Searching from the end makes the last list on screen win. The number is the text from the
    // start of that line up to ": ", so "12: row" gives 12.
    size_t at = screen.rfind(": " + row);
    if (at == std::string::npos)
        return -1;
    size_t start = screen.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return atoi(screen.substr(start, at - start).c_str());
}
