// CursesCellWriter.cpp -- the terminal's cells through curses.
#include "linux/screen/CursesCellWriter.h"

#include <curses.h>
#include <cwchar>

#include "linux/screen/ScreenState.h"

namespace {

// The complex character of one 8-bit byte taken as the character of the
// same number (wide mode).
cchar_t wideCell(unsigned char c)
{
    // The byte's value is taken as the character's number, so 0xE9 becomes the character 0xE9
    // whatever the locale; the cell has normal attributes and colour pair 0.
    wchar_t text[2] = { (wchar_t)c, L'\0' };
    cchar_t cell;
    setcchar(&cell, text, A_NORMAL, 0, nullptr);
    return cell;
}

// Symbols are the alternate-set characters of curses' arrow names; curses
// fills its table of them only once the terminal is set up, so they are
// looked up at each use.
chtype narrowSymbol(uint32_t symbol)
{
    // The character part of symbol indexes curses' alternate-set table; the caller's other
    // attributes are kept, but A_ALTCHARSET is never passed on from symbol itself.
    return NCURSES_ACS(symbol & A_CHARTEXT) | (symbol & A_ATTRIBUTES & ~A_ALTCHARSET);
}

const cchar_t* wideSymbol(uint32_t symbol)
{
    // The pointer is into curses' wide table and is valid only once the terminal is set up.
    return NCURSES_WACS(symbol & A_CHARTEXT);
}

}  // namespace

CursesCellWriter::CursesCellWriter() : savedAttributes_(0), savedPair_(0) {}

int CursesCellWriter::cellBytes()
{
    // readCell and writeCell move this many bytes, so screenState.wide must be the same when a
    // cell is read and when it is written back.
    return screenState.wide ? (int)sizeof(cchar_t) : (int)sizeof(chtype);
}

void CursesCellWriter::moveTo(int column, int line)
{
    // Columns and lines here count from 1 and curses' count from 0, so (1, 1) is the top-left
    // cell; cursor converts back the same way.
    move(line - 1, column - 1);
}

void CursesCellWriter::cursor(int* column, int* line)
{
    int y;
    int x;
    getyx(stdscr, y, x);
    *column = x + 1;
    *line = y + 1;
}

void CursesCellWriter::writeText(const char* text, size_t length, bool wide)
{
    if (!wide) {
        addnstr(text, (int)length);
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        // Each byte goes out alone as the character of its number, so bytes are never joined into
        // one multibyte character.
        wchar_t one[2] = { (wchar_t)(unsigned char)text[i], L'\0' };
        addnwstr(one, 1);
    }
}

void CursesCellWriter::insertCharacter(unsigned char c, bool wide)
{
    if (wide) {
        cchar_t cell = wideCell(c);
        // Inserted at the cursor: the rest of the line moves one cell to the right.
        wins_wch(stdscr, &cell);
    } else {
        insch(c);
    }
}

void CursesCellWriter::writeSymbol(uint32_t symbol, bool wide)
{
    if (wide)
        add_wch(wideSymbol(symbol));
    else
        addch(narrowSymbol(symbol));
}

void CursesCellWriter::insertSymbol(uint32_t symbol, bool wide)
{
    if (wide)
        wins_wch(stdscr, wideSymbol(symbol));
    else
        insch(narrowSymbol(symbol));
}

void CursesCellWriter::readCell(void* cell)
{
    if (screenState.wide)
        in_wch((cchar_t*)cell);
    else
        *(chtype*)cell = inch();
}

void CursesCellWriter::writeCell(const void* cell)
{
    if (screenState.wide)
        add_wch((const cchar_t*)cell);
    else
        addch(*(const chtype*)cell);
}

void CursesCellWriter::setColours(int foreground, int background)
{
    // A foreground above 7 is shown as bold. Only the low three bits of each colour reach the
    // pair, so foreground 12 on background 1 is bold with pair 1 * 8 + 4 = 12.
    if (foreground > 7)
        attron(A_BOLD);
    else
        attroff(A_BOLD);
    if (screenState.coloursUsed)
        color_set((short)((background & 7) * 8 + (foreground & 7)), nullptr);
}

void CursesCellWriter::pushAttributes()
{
    attr_t attributes;
    short pair;
    // Only one level is kept: a second push before a pop overwrites the saved state. After saving,
    // drawing goes on with normal attributes.
    attr_get(&attributes, &pair, nullptr);
    savedAttributes_ = attributes;
    savedPair_ = pair;
    attrset(A_NORMAL);
}

void CursesCellWriter::popAttributes()
{
    attr_set((attr_t)savedAttributes_, savedPair_, nullptr);
}

void CursesCellWriter::allowScrolling(bool allowed)
{
    scrollok(stdscr, allowed);
    idlok(stdscr, allowed);
}

bool CursesCellWriter::setCursorShape(int shape)
{
    // False when the terminal cannot show the shape asked for.
    return curs_set(shape) != ERR;
}

// The global-scope calls reach curses' own refresh and beep rather than these members.
void CursesCellWriter::refresh()
{
    ::refresh();
}

void CursesCellWriter::beep()
{
    ::beep();
}
