// XtermEntry.cpp -- plain "xterm" descriptions do not ask for mouse drag
// reports; the 1002 one does.
#include "linux/screen/XtermEntry.h"

#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <term.h>
#include <unistd.h>

void preferDragReportingXterm()
{
    const char* term = getenv("TERM");
    if (term == nullptr || strcmp(term, "xterm") != 0)
        return;
    setenv("TERM", "xterm-1002", 1);
    int error = 0;
    TERMINAL* saved = cur_term;
    if (setupterm("xterm-1002", STDOUT_FILENO, &error) != OK || error != 1) {
        setenv("TERM", "xterm", 1);
        return;
    }
    del_curterm(cur_term);
    set_curterm(saved);
}
