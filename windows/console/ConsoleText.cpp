// ConsoleText.cpp -- colours, cursor and formatted text on the console,
// with the back end's own record of where the cursor is.
#include <cstdarg>
#include <cstring>

#include "tui/screen/CellWriter.h"
#include "tui/screen/ScreenFormat.h"
#include "windows/console/ConsoleScreenState.h"

namespace {

// Holds the formatted text of the current printScreen call only; the text that reaches the screen
// is never longer than these 4096 bytes.
char outputBuffer[4096];

void applyColours()
{
    // Before the console is open the colours are only recorded; openScreen's setColours later
    // applies them.
    if (screenLive())
        screenWriter()->setColours(consoleScreen.foreground, consoleScreen.background);
}

void placeCursor(int column, int line)
{
    if (screenLive())
        screenWriter()->moveTo(column, line);
}

// The start of the next line; the bottom line stays the bottom line, as
// nothing scrolls with auto-wrap off.
void stepToNextLine(int* column, int* line)
{
    *column = consoleScreen.zone.x1;
    if (*line < consoleScreen.zone.y2)
        ++*line;
}

// Plain characters between two interruptions are written in one piece.
struct T_Run
{
    const char* start;
    size_t length;
};

// Writes the characters gathered so far in one call, then starts the next run at next, which skips
// the character that broke the run.
void writeRun(T_Run* run, const char* next)
{
    if (run->length != 0)
        screenWriter()->writeText(run->start, run->length, consoleScreen.wide);
    run->start = next;
    run->length = 0;
}

// Auto-wrap off: the text walked from the recorded cursor. With processed
// output off, every character but these four reaches the screen as its
// console glyph.
void printWithoutWrap(const char* text, size_t length)
{
    const ZoneEcran& zone = consoleScreen.zone;
    int column = consoleScreen.cursorColumn;
    int line = consoleScreen.cursorLine;
    T_Run run = { text, 0 };
    // With zone.x2 of 80, cursor at column 79 and "abc": a goes to 79 and the column becomes 80; b
    // at column 80 closes the run, is written, and the cursor moves explicitly to column 1 of the
    // next line; c then leaves the column at 2.
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\b') {
            writeRun(&run, text + i + 1);
            if (column != zone.x1)
                --column;
            placeCursor(column, line);
        } else if (c == '\a') {
            writeRun(&run, text + i + 1);
            // At the last column the cursor is placed again before the beep.
            if (column == zone.x2)
                placeCursor(column, line);
            terminalBeep();
        } else if (c == '\n') {
            writeRun(&run, text + i + 1);
            stepToNextLine(&column, &line);
            placeCursor(column, line);
        } else if (c == '\r') {
            writeRun(&run, text + i + 1);
            column = zone.x1;
            placeCursor(column, line);
        } else if (column == zone.x2) {
            ++run.length;
            writeRun(&run, text + i + 1);
            stepToNextLine(&column, &line);
            placeCursor(column, line);
        } else {
            ++run.length;
            ++column;
        }
    }
    writeRun(&run, text + length);
    // Ending on the last column leaves the screen cursor at the recorded column 80, not past it.
    if (column == zone.x2)
        placeCursor(column, line);
    // The recorded position is what getCursorPosition and the next printWithoutWrap start from.
    consoleScreen.cursorColumn = column;
    consoleScreen.cursorLine = line;
}

// The symbol is one cell, as a plain character of the walk above.
void writePendingSymbol()
{
    int column = consoleScreen.cursorColumn;
    int line = consoleScreen.cursorLine;
    screenWriter()->writeSymbol(consoleScreen.pendingSymbol, consoleScreen.wide);
    // A symbol moves the cursor like one plain character of printWithoutWrap, except that with
    // auto-wrap on the position is read back from the writer.
    if (column == consoleScreen.zone.x2 && !consoleScreen.autoWrap) {
        stepToNextLine(&column, &line);
        placeCursor(column, line);
    } else if (consoleScreen.autoWrap) {
        screenWriter()->cursor(&column, &line);
    } else {
        ++column;
    }
    consoleScreen.cursorColumn = column;
    consoleScreen.cursorLine = line;
}

}  // namespace

void setForegroundColour(int colour)
{
    consoleScreen.foreground = colour;
    applyColours();
}

void setBackgroundColour(int colour)
{
    consoleScreen.background = colour;
    applyColours();
}

void setColours(int foreground, int background)
{
    consoleScreen.foreground = foreground;
    consoleScreen.background = background;
    applyColours();
}

void moveCursor(int column, int line)
{
    placeCursor(column, line);
    consoleScreen.cursorColumn = column;
    consoleScreen.cursorLine = line;
}

void getCursorPosition(int* column, int* line)
{
    *column = consoleScreen.cursorColumn;
    *line = consoleScreen.cursorLine;
}

int setCursorShape(int shape)
{
    consoleScreen.cursorShape = shape;
    if (screenLive())
        screenWriter()->setCursorShape(shape);
    return shape;
}

int getCursorShape()
{
    return consoleScreen.cursorShape;
}

void setAutoWrap(bool on)
{
    consoleScreen.autoWrap = on;
    if (screenLive())
        screenWriter()->allowScrolling(on);
}

void terminalBeep()
{
    if (screenLive())
        screenWriter()->beep();
}

void putText(const char* text)
{
    // Neither the recorded cursor nor screenLive is checked or updated; warnUntilLargeEnough
    // therefore puts the cursor back with moveCursor after it.
    screenWriter()->writeText(text, strlen(text), consoleScreen.wide);
}

void putSymbolChar(uint32_t symbol)
{
    consoleScreen.pendingSymbol = symbol;
    consoleScreen.symbolPending = true;
    // The empty format matters only when the pending flag is seen first; printScreen then writes
    // the symbol and returns without formatting.
    printScreen("");
}

void printScreen(const char* format, ...)
{
    bool symbol = consoleScreen.symbolPending;
    // Cleared before writing, so the symbol is written once and any later printScreen formats
    // normally.
    consoleScreen.symbolPending = false;
    if (symbol) {
        writePendingSymbol();
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    int length = formatScreenText(outputBuffer, sizeof(outputBuffer), format, arguments);
    va_end(arguments);
    if (length == 0)
        return;
    // With auto-wrap on, the writer wraps and scrolls by itself, so the cursor is read back from
    // it instead of being walked here.
    if (consoleScreen.autoWrap) {
        screenWriter()->writeText(outputBuffer, (size_t)length, consoleScreen.wide);
        screenWriter()->cursor(&consoleScreen.cursorColumn, &consoleScreen.cursorLine);
        return;
    }
    printWithoutWrap(outputBuffer, (size_t)length);
}

void clearScreen()
{
    const ZoneEcran& zone = consoleScreen.zone;
    for (int line = zone.y1; line <= zone.y2; ++line) {
        moveCursor(zone.x1, line);
        // Each line gets zone-width blanks, for example 80 spaces for a zone from 1 to 80.
        printScreen("%*s", zone.x2 - zone.x1 + 1, "");
    }
}

// Every byte of the console code page is shown in one cell, as it is.
void toPrintableText(const char* text, size_t maxBytes, bool terminate, char* out)
{
    // Terminating reserves one byte for the NUL: with maxBytes 5 at most 4 bytes are copied and
    // out[4] may be the NUL; maxBytes 0 writes nothing.
    size_t room = terminate ? (maxBytes == 0 ? 0 : maxBytes - 1) : maxBytes;
    size_t n = 0;
    // Copying stops at the end of the text or its first newline, whichever comes first.
    while (n < room && text[n] != '\0' && text[n] != '\n') {
        out[n] = text[n];
        ++n;
    }
    if (terminate && maxBytes != 0)
        out[n] = '\0';
}
