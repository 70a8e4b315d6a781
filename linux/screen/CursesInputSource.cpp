// CursesInputSource.cpp -- curses' non-blocking reads.
#include "linux/screen/CursesInputSource.h"

#include <cerrno>
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include "linux/screen/KeyboardModifiers.h"

int32_t CursesInputSource::readCode(bool wide, int32_t* code)
{
    if (!wide) {
        int c = getch();
        *code = c;
        return c;
    }
    wint_t c = 0;
    int status = get_wch(&c);
    *code = (int32_t)c;
    return status;
}

// A wide character goes back whole: as bytes, the next wide read would
// take it for the start of a multibyte one.
bool CursesInputSource::giveBack(bool wide, int32_t status, int32_t code)
{
    if (!wide)
        return ungetch(status) == OK;
    if (status == OK)
        return unget_wch((wchar_t)code) == OK;
    return ungetch(code) == OK;
}

// Asked only once curses has nothing left: what it holds is read first.
bool CursesInputSource::awaitCode(int milliseconds)
{
    struct pollfd input = { STDIN_FILENO, POLLIN, 0 };
    return poll(&input, 1, milliseconds) > 0 && (input.revents & POLLIN) != 0;
}

bool CursesInputSource::readMouseReport(T_MouseReport* report)
{
    MEVENT event;
    if (getmouse(&event) != OK)
        return false;
    report->column = event.x;
    report->line = event.y;
    report->state = (uint32_t)event.bstate;
    return true;
}

bool CursesInputSource::keyboardModifiers(int32_t* modifiers)
{
    return readKeyboardModifiers(modifiers);
}

// Asked only after curses found nothing to read. A terminal never ends; a
// closed descriptor has; a readable one that gives 0 bytes is at its end. A
// byte that came meanwhile is handed back to curses.
bool CursesInputSource::inputEnded()
{
    if (isatty(STDIN_FILENO))
        return false;
    struct pollfd input = { STDIN_FILENO, POLLIN, 0 };
    int ready = poll(&input, 1, 0);
    if (ready < 0)
        return false;
    if ((input.revents & POLLNVAL) != 0)
        return true;
    if ((input.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        return false;
    unsigned char byte;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) {
        ungetch(byte);
        return false;
    }
    return n == 0 || (n < 0 && errno == EBADF);
}
