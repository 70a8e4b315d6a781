// FatalStop.cpp -- fatal stops: clean up first, then a message that stays on
// the console until Return is pressed.
#include "foundation/FatalStop.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/CallTreeRing.h"
#include "foundation/Console.h"
#include "foundation/CrashHandlers.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Screen.h"

void promptAndWaitForReturn()
{
    printConsole("%s", messageText(msgPressReturn));
    waitForReturn();
    if (consoleInputEnded())
        printConsole("\n");
}

// Counts printed lines and, when paging, stops after each screenful (less
// the lines the full-screen interface keeps for itself).
static void pauseWhenScreenFull(unsigned flags, int& lines)
{
    if ((flags & kFatalPaged) != 0 && lines >= screenLines - screenReservedLines) {
        promptAndWaitForReturn();
        lines = 0;
    }
}

void fatalError(const char* text, unsigned flags, int status)
{
    int savedErrno = errno;
    recordCallTreeOnce();
    runExitFunctions();

    // The column count reaching screenColumns means the line is full: the
    // next character starts a new line on the screen without a line feed.
    // A line feed right there is still printed: a terminal keeps its wrap
    // pending at the margin, and output that is no terminal has no margin.
    int column = 0;
    int lines = 0;
    if (text != nullptr) {
        for (const char* p = text; *p != '\0'; ++p) {
            if (*p == '\n') {
                printConsole("\n");
                ++lines;
                pauseWhenScreenFull(flags, lines);
                column = 0;
                continue;
            }
            if (column == screenColumns) {
                ++lines;
                pauseWhenScreenFull(flags, lines);
                column = 0;
            }
            printConsole("%c", *p);
            ++column;
        }
    }
    if (column != 0 || (flags & kFatalSystemError) != 0) {
        // The system's text goes at the end of an unfinished line, else on
        // a line of its own.
        if ((flags & kFatalSystemError) != 0)
            printConsole("%s\n", strerror(savedErrno));
        else
            printConsole("\n");
        ++lines;
        pauseWhenScreenFull(flags, lines);
    }
    if (lines != 0)
        promptAndWaitForReturn();
    if ((flags & kFatalCallTree) != 0)
        afficherArbreAppel();
    exit(status);
}

void unexpectedCall(const char* name)
{
    const char* format = messageText(msgUnexpectedCall);
    size_t size = formatString(nullptr, 0, format, name) + 1;
    char* text = (char*)allocMemory(size);
    formatString(text, size, format, name);
    fatalError(text, kFatalCallTree, 1);
}
