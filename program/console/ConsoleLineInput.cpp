// ConsoleLineInput.cpp -- the line editor and the wait for Return of the
// line-mode interface, and what both do once input has ended.
#include "program/console/ConsoleUserInterface.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/RunStops.h"

namespace {

// Set once a prompt met the end of input. A prompt that allows no cancel
// (or a cancel confirmation whose default is no) would ask again forever,
// so only the first one is answered as an Escape.
bool endOfInputAnswered;

const size_t kLineStep = 80;

// The growable line of the editor. The buffer always holds a NUL.
struct EditedLine
{
    char* text;
    size_t length;
    size_t capacity;

    void reserveFor(size_t wanted)
    {
        if (wanted < capacity)
            return;
        size_t grown = capacity;
        while (grown <= wanted)
            grown *= 2;
        text = (char*)reallocMemory(text, grown);
        capacity = grown;
    }

    void assign(const char* value)
    {
        size_t n = strlen(value);
        reserveFor(n);
        memcpy(text, value, n + 1);
        length = n;
    }

    void append(char c)
    {
        reserveFor(length + 1);
        text[length++] = c;
        text[length] = '\0';
    }
};

}  // namespace

// The first read to meet the end of input reads an Escape; any later one
// ends the run as cancelled.
void ConsoleUserInterface::endOfInputRead()
{
    if (endOfInputAnswered)
        stopWithStatus(2);
    endOfInputAnswered = true;
}

bool ConsoleUserInterface::hasInputEnded() const
{
    return consoleInputEnded();
}

char* ConsoleUserInterface::readLine(const char* defaultText, const char* initialText,
                                     const StringArray* history, bool stopOnEscape)
{
    if (defaultText != nullptr && defaultText[0] == '\0')
        defaultText = nullptr;
    size_t longest = 0;
    if (defaultText != nullptr)
        longest = strlen(defaultText);
    if (initialText != nullptr && strlen(initialText) > longest)
        longest = strlen(initialText);

    // 80 bytes, or whole multiples of 80 that hold the longer text.
    EditedLine line;
    line.capacity = (longest / kLineStep + 1) * kLineStep;
    line.text = (char*)allocMemory(line.capacity);
    line.text[0] = '\0';
    line.length = 0;

    if (defaultText != nullptr)
        printConsole("[%s] ", defaultText);
    if (initialText != nullptr && initialText[0] != '\0') {
        line.assign(initialText);
        printConsole("%s", line.text);
    }

    // Past the last entry until Ctrl-P steps back into the history.
    size_t historyIndex = history != nullptr ? history->getSize() : 0;

    for (;;) {
        int key = waitKey();
        if (key == kKeyNone) {
            endOfInputRead();
            key = kKeyEscape;
        }
        switch (key) {
        case kKeyReturn:
            if (line.length == 0 && defaultText != nullptr)
                line.assign(defaultText);
            printConsole("\n");
            return line.text;

        case kKeyCtrlP:
        case kKeyCtrlN: {
            if (history == nullptr)
                break;
            size_t count = history->getSize();
            bool atEnd = key == kKeyCtrlP ? historyIndex == 0 : historyIndex >= count;
            if (atEnd) {
                ringBell();
                break;
            }
            historyIndex = key == kKeyCtrlP ? historyIndex - 1 : historyIndex + 1;
            if (line.length != 0)
                printConsole("\n");
            const char* entry = historyIndex < count ? (*history)[historyIndex] : nullptr;
            line.assign(entry != nullptr ? entry : "");
            printConsole("%s", line.text);
            break;
        }

        case kKeyEscape:
            if (stopOnEscape)
                stopWithStatus(2);
            free(line.text);
            printConsole("\n");
            return nullptr;

        case kKeyBackspace:
            // A default of two characters or more can be edited from its end.
            if (line.length == 0 && defaultText != nullptr && strlen(defaultText) >= 2)
                line.assign(defaultText);
            if (line.length != 0) {
                line.text[--line.length] = '\0';
                printConsole("\n%s", line.text);
            }
            break;

        case kKeyHelp: {
            const char* help = currentHelpContext();
            if (help != nullptr) {
                showHelp(help);
                printConsole("%s", line.text);
            }
            break;
        }

        default:
            if (key >= 32 && key <= 255) {
                line.append((char)key);
                printConsole("%c", key);
            }
            break;
        }
    }
}

void ConsoleUserInterface::waitForReturn(bool helpAllowed, bool escapeAllowed, bool* cancelled)
{
    for (;;) {
        int key = waitKey();
        // Nobody is left to press Return: the wait is over.
        if (key == kKeyReturn || key == kKeyNone) {
            printConsole("\n");
            return;
        }
        if (key == kKeyHelp && helpAllowed) {
            showHelp(currentHelpContext());
        } else if (key == kKeyEscape && escapeAllowed) {
            if (cancelled == nullptr)
                stopWithStatus(2);
            *cancelled = true;
            printConsole("\n");
            return;
        }
    }
}
