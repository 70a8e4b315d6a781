// ScreenText.cpp -- formatted text at the cursor, with the back end's own
// record of where the cursor is.
#include <cstdarg>
#include <cstring>

#include "foundation/Screen.h"
#include "linux/screen/ScreenState.h"
#include "tui/screen/CellWriter.h"
#include "tui/screen/ScreenFormat.h"
#include "tui/screen/ScreenConstants.h"

namespace {

char outputBuffer[4096];

// Collects plain characters between two interruptions so that they are
// written in one piece.
struct T_Run
{
    const char* start;
    size_t length;
};

void writeRun(T_Run* run, bool* written)
{
    if (run->length == 0)
        return;
    screenWriter()->writeText(run->start, run->length, screenState.wide);
    screenWriter()->refresh();
    run->length = 0;
    *written = false;
}

// The cursor moves to the start of the next line; the last line stays the
// last line.
void stepToNextLine(int* column, int* line)
{
    *column = screenState.zone.x1;
    if (*line < screenState.zone.y2)
        ++*line;
}

// One character cell at the recorded cursor. In the last column of a
// full-width screen the character is inserted, which neither moves the
// cursor nor lets the terminal wrap or scroll. The run is written out
// before, so the insertion lands in place.
void writeCell(const char* at, T_Run* run, int* column, int* line, bool* written)
{
    if (*column != screenState.zone.x2) {
        if (run->length == 0)
            run->start = at;
        ++run->length;
        ++*column;
        return;
    }
    writeRun(run, written);
    if (screenState.fullWidth)
        screenWriter()->insertCharacter((unsigned char)*at, screenState.wide);
    else
        screenWriter()->writeText(at, 1, screenState.wide);
    stepToNextLine(column, line);
    screenWriter()->moveTo(*column, *line);
    *written = true;
}

void writePendingSymbol()
{
    CellWriter* writer = screenWriter();
    uint32_t symbol = screenState.pendingSymbol;
    int column = screenState.cursorColumn;
    int line = screenState.cursorLine;
    if (column != screenState.zone.x2 || !screenState.fullWidth) {
        writer->writeSymbol(symbol, screenState.wide);
        ++column;
    } else {
        writer->insertSymbol(symbol, screenState.wide);
        stepToNextLine(&column, &line);
        writer->moveTo(column, line);
    }
    screenState.cursorColumn = column;
    screenState.cursorLine = line;
    if (screenState.cursorShape == kCursorHidden)
        writer->refresh();
    else
        moveCursor(column, line);
}

// Auto-wrap off: the text walked with the recorded cursor (see the cell and
// control rules above each branch).
void printWithoutWrap(char* text, size_t length)
{
    const ZoneEcran& zone = screenState.zone;
    int column = screenState.cursorColumn;
    int line = screenState.cursorLine;
    T_Run run = { text, 0 };
    bool written = false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\b') {
            writeRun(&run, &written);
            if (column != zone.x1)
                --column;
            screenWriter()->moveTo(column, line);
        } else if (c == '\a') {
            writeRun(&run, &written);
            screenWriter()->beep();
        } else if (c == '\n' || c == '\r') {
            // A line feed on the last line would scroll: a carriage return
            // does the rest of its work.
            if (c == '\n' && line == zone.y2)
                text[i] = '\r';
            else if (c == '\n')
                ++line;
            column = zone.x1;
            if (run.length == 0)
                run.start = text + i;
            ++run.length;
        } else if (charDisplayWidth(c) == 1) {
            writeCell(text + i, &run, &column, &line, &written);
        } else {
            char form[16];
            if (!printableForm(c, form)) {
                form[0] = (char)c;
                form[1] = '\0';
            }
            writeRun(&run, &written);
            for (const char* p = form; *p != '\0'; ++p) {
                writeCell(p, &run, &column, &line, &written);
                writeRun(&run, &written);
            }
        }
    }
    writeRun(&run, &written);
    if (written)
        screenWriter()->refresh();
    screenState.cursorColumn = column;
    screenState.cursorLine = line;
}

}  // namespace

void putText(const char* text)
{
    screenWriter()->writeText(text, strlen(text), screenState.wide);
    screenWriter()->refresh();
}

void putSymbolChar(uint32_t symbol)
{
    screenState.pendingSymbol = symbol;
    screenState.symbolPending = true;
    printScreen("");
}

void printScreen(const char* format, ...)
{
    bool symbol = screenState.symbolPending;
    screenState.symbolPending = false;
    applyPendingResize();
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
    if (screenState.autoWrap) {
        putText(outputBuffer);
        screenWriter()->cursor(&screenState.cursorColumn, &screenState.cursorLine);
        return;
    }
    printWithoutWrap(outputBuffer, (size_t)length);
}
