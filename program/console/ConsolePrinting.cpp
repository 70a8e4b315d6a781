// ConsolePrinting.cpp -- how the line-mode interface lays text out: cut
// lines, paged text, numbered lists, tables and labelled descriptions.
#include "program/console/ConsoleUserInterface.h"

#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Screen.h"
#include "host/LineConsole.h"
#include "program/base/ProgramMessages.h"

namespace {

// Length of the line that starts at text: up to the newline or the end.
size_t lineLength(const char* text)
{
    const char* end = strchr(text, '\n');
    return end != nullptr ? (size_t)(end - text) : strlen(text);
}

void sleepMilliseconds(long milliseconds)
{
    struct timespec pause;
    pause.tv_sec = milliseconds / 1000;
    pause.tv_nsec = (milliseconds % 1000) * 1000000L;
    nanosleep(&pause, nullptr);
}

// The element-number prompt that ends numbered lists and tables.
void printChoicePrompt(bool backAllowed, const char* helpText)
{
    printConsole(messageText(msgConsoleChooseElement), backAllowed ? messageText(msgConsoleBackHint) : "",
                 helpText != nullptr ? messageText(msgConsoleHelpHint) : "");
}

}  // namespace

// A text that ends with a newline has no empty line after it.
void ConsoleUserInterface::printWrapped(const char* text, int width, int indent)
{
    if (text == nullptr)
        return;
    const char* line = text;
    for (;;) {
        size_t length = lineLength(line);
        size_t shown = width > 0 && length > (size_t)width ? (size_t)width : length;
        printConsole("%*s%.*s", indent, "", (int)shown, line);
        // A line that fills the width is wrapped by the terminal itself.
        if (width <= 0 || length < (size_t)width)
            printConsole("\n");
        if (line[length] == '\0' || line[length + 1] == '\0')
            return;
        line += length + 1;
    }
}

// Counts one printed line and, once the screen is full, asks for Return
// when pausing; returns true when the user stopped the listing there.
bool ConsoleUserInterface::countPagedLine(int* lineCount, bool pause, bool escapeAllowed)
{
    bool stopped = false;
    if (++*lineCount >= screenLines - 1) {
        fflush(stdout);
        // The pause lets a terminal keep up; a file or a pipe needs none,
        // and a listing of 100,000 lines would wait 40 s for nothing.
        if (consoleOutputIsTerminal())
            sleepMilliseconds(10);
        if (pause) {
            printConsole("%s", escapeAllowed ? messageText(msgConsolePressReturnStop) : messageText(msgPressReturn));
            waitForReturn(false, escapeAllowed, &stopped);
        }
        *lineCount = 0;
    }
    return stopped;
}

bool ConsoleUserInterface::printPaged(const char* text, int* lineCount, bool pause, bool escapeAllowed)
{
    if (text == nullptr)
        return false;
    size_t width = screenColumns > 0 ? (size_t)screenColumns : 1;
    char* line = (char*)allocMemory(width + 1);
    const char* p = text;
    bool stopped = false;
    while (*p != '\0' && !stopped) {
        size_t length = 0;
        while (*p != '\0' && *p != '\n' && length < width) {
            if (*p != '\r')
                line[length++] = *p;
            ++p;
        }
        line[length] = '\0';
        // A newline right where the width cut the line ends that same line:
        // the terminal has already wrapped, so it does not start another.
        if (*p == '\r' && p[1] == '\n')
            ++p;
        // A console that wraps a full line at once makes its line break a
        // line of its own.
        bool breakAlone = *p == '\n' && length == width && consoleWrapsFullLines();
        // The end of the text ends its last line as a newline would, so
        // what follows starts on a line of its own.
        if ((*p == '\n' || *p == '\0') && !breakAlone) {
            if (*p == '\n')
                ++p;
            printConsole("%s\n", line);
        } else {
            printConsole("%s", line);
        }
        stopped = countPagedLine(lineCount, pause, escapeAllowed);
        if (breakAlone && !stopped) {
            ++p;
            printConsole("%s\n", "");
            stopped = countPagedLine(lineCount, pause, escapeAllowed);
        }
    }
    free(line);
    return stopped;
}

void ConsoleUserInterface::printNumberedList(bool numbered, bool backAllowed, const StringArray& list)
{
    int prefix = numbered ? 5 : 0;
    size_t perPage = screenLines > 3 ? (size_t)(screenLines - 2) : 1;
    size_t count = list.getSize();
    for (size_t i = 0; i < count; ++i) {
        if (numbered)
            printConsole("%3lu: ", formatWord(i));
        printWrapped(list[i] != nullptr ? list[i] : "", screenColumns - prefix, 0);
        if ((i + 1) % perPage == 0) {
            printConsole("%s", messageText(msgPressReturn));
            waitForReturn(false, false, nullptr);
        }
    }
    if (numbered && count != 0)
        printChoicePrompt(backAllowed, currentHelpContext());
}

char* ConsoleUserInterface::formatTableRow(const char* numberArea, bool numbered, const StringArray& cells,
                                           const BasicArray<size_t, size_t const>& widths,
                                           const BasicArray<bool, bool const>& lineStarts)
{
    const char* continuation = numbered ? "\n   | " : "\n| ";
    size_t columns = widths.getSize();
    size_t size = strlen(numberArea) + 1;
    for (size_t c = 0; c < columns; ++c)
        size += widths[c] + strlen(continuation);
    char* row = (char*)allocMemory(size);
    size_t used = formatString(row, size, "%s", numberArea);
    for (size_t c = 0; c < columns; ++c) {
        const char* cell = c < cells.getSize() && cells[c] != nullptr ? cells[c] : "";
        const char* separator = c == 0 ? "" : lineStarts[c] ? continuation : " | ";
        used += formatString(row + used, size - used, "%s%-*s", separator, (int)widths[c], cell);
    }
    return row;
}

// Each column is as wide as its longest text; columns follow each other
// on a line while they fit the screen, else start a continuation line.
void ConsoleUserInterface::printTable(bool numbered, bool backAllowed, const StringArray& header,
                                      const DeleteArray<StringArray>& rows)
{
    BasicArray<size_t, size_t const> widths;
    size_t columns = header.getSize();
    for (size_t r = 0; r < rows.getSize(); ++r)
        if (rows[r] != nullptr && rows[r]->getSize() > columns)
            columns = rows[r]->getSize();
    widths.fill(0, columns, 0);
    for (size_t c = 0; c < columns; ++c) {
        if (c < header.getSize() && header[c] != nullptr && strlen(header[c]) > widths[c])
            widths[c] = strlen(header[c]);
        for (size_t r = 0; r < rows.getSize(); ++r) {
            const StringArray* row = rows[r];
            if (row != nullptr && c < row->getSize() && (*row)[c] != nullptr && strlen((*row)[c]) > widths[c])
                widths[c] = strlen((*row)[c]);
        }
    }

    BasicArray<bool, bool const> lineStarts;
    lineStarts.fill(false, columns, 0);
    size_t linesPerRow = 1;
    size_t position = (numbered ? 5 : 0) + (columns != 0 ? widths[0] : 0);
    for (size_t c = 1; c < columns; ++c) {
        if (position + widths[c] + 3 > (size_t)screenColumns) {
            lineStarts[c] = true;
            ++linesPerRow;
            position = (numbered ? 5 : 2) + widths[c];
        } else {
            position += widths[c] + 3;
        }
    }

    char* text = formatTableRow(numbered ? "     " : "", numbered, header, widths, lineStarts);
    printWrapped(text, screenColumns, 0);
    free(text);

    size_t height = screenLines > 0 ? (size_t)screenLines : 1;
    size_t printed = linesPerRow;
    static const StringArray noCells;
    for (size_t r = 0; r < rows.getSize(); ++r) {
        char number[32];
        formatString(number, sizeof(number), "%3lu: ", formatWord(r));
        text = formatTableRow(numbered ? number : "", numbered, rows[r] != nullptr ? *rows[r] : noCells,
                              widths, lineStarts);
        printWrapped(text, screenColumns, 0);
        free(text);
        // A row never splits across a pause; a row taller than the screen
        // pauses after each.
        bool pauseNow = linesPerRow + 1 >= height || printed % (height - 1 - linesPerRow) < linesPerRow;
        printed += linesPerRow;
        if (pauseNow) {
            printConsole("%s", messageText(msgPressReturn));
            waitForReturn(false, false, nullptr);
        }
    }
    if (numbered && rows.getSize() != 0)
        printChoicePrompt(backAllowed, currentHelpContext());
}

void ConsoleUserInterface::printLabelledLines(const char* label, const char* text)
{
    if (text == nullptr)
        text = "";
    int indent = (int)strlen(label);
    printConsole("%s", label);
    const char* line = text;
    bool first = true;
    for (;;) {
        size_t length = lineLength(line);
        printConsole("%*s %.*s\n", first ? 0 : indent, "", (int)length, line);
        first = false;
        if (line[length] == '\0' || line[length + 1] == '\0')
            return;
        line += length + 1;
    }
}
