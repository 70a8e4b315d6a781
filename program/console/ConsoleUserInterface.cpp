// ConsoleUserInterface.cpp -- set-up and clean-up of the line-mode terminal,
// key input, the display size and the bell.
#include "program/console/ConsoleUserInterface.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/Console.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FoundationMessages.h"
#include "foundation/NumberText.h"
#include "foundation/Screen.h"
#include "host/ConsoleInputWait.h"
#include "host/ConsoleKeyMode.h"
#include "host/LineConsole.h"
#include "program/base/ProgramMessages.h"
#include "tui/screen/EscapeSequenceEnd.h"
#include "tui/screen/ScreenBackEnd.h"

namespace {

// A complete key read but not yet taken, or kKeyNone.
int pendingKey = kKeyNone;

// A byte read behind an Escape that is a key of its own, read next.
int heldChar = -1;

// What the bytes after an Escape mean: the help key (F1 as Escape 'O' 'P'),
// Escape alone, Escape and a key of its own behind it (held back), or a
// sequence of another key that the line mode does not use.
int sequenceKey(const int32_t* codes, int count)
{
    if (count == 1)
        return kKeyEscape;
    if (count == 3 && codes[1] == 'O' && codes[2] == 'P')
        return kKeyHelp;
    int32_t second = codes[1];
    bool altKey = second < 128 && (isalnum(second) || second == '\t');
    if (count == 2 && !altKey && second != '[' && second != 'O') {
        heldChar = second;
        return kKeyEscape;
    }
    return kKeyNone;
}

}  // namespace

ConsoleUserInterface::ConsoleUserInterface()
    : UserInterface(0),
      listOpen(false),
      listCancelAllowed(false),
      listBackAllowed(false),
      listNumbered(false),
      tableOpen(false),
      questionText(nullptr),
      inputPrompt(nullptr),
      followUpQuestion(nullptr),
      stringAnswer(nullptr),
      informationWait(false),
      numberMinimum(0),
      numberMaximum(0),
      numberDefault(nullptr),
      directoryDriver(nullptr),
      directoryInitialPath(nullptr),
      progressSource(nullptr),
      progressDestination(nullptr),
      followSource(false),
      dotCount(0),
      progressActive(false),
      progressSuspended(false),
      dialogDepth(0),
      reportVerbose(false),
      reportPaging(false),
      reportCopy(false),
      filesToDo(0),
      filesDone(0),
      directoriesToDo(0),
      directoriesDone(0),
      reportLineCount(0),
      reportLines(0)
{
    for (T_FileLevel& level : fileLevels) {
        level.driver = nullptr;
        level.optionCount = 0;
        level.initialName = nullptr;
    }
    setDisplaySize(getenv("COLUMNS"), getenv("LINES"));

    pendingKey = kKeyNone;
    heldChar = -1;
    enterConsoleKeyMode();

    printConsole("%s\n%s\n\n", programBanner(), messageText(msgConsoleNotice));
    registerExitFunction(restoreTerminal);
}

ConsoleUserInterface::~ConsoleUserInterface()
{
    for (T_FileLevel& level : fileLevels)
        clearFileLevel(level);
    free(questionText);
    free(inputPrompt);
    free(followUpQuestion);
    free(stringAnswer);
    free(numberDefault);
    free(directoryInitialPath);
}

// Runs from the exit-function stack, possibly inside a signal handler: it
// only prints and makes system calls. Each part is restored once.
void ConsoleUserInterface::restoreTerminal()
{
    printConsole("\n");
    leaveConsoleKeyMode();
}

// The bytes after an Escape are read to the end of their sequence, each
// awaited for the escape delay as curses does: a sequence that arrives in
// pieces is still one key, an Escape with nothing behind it within the
// delay stands alone, and the keys typed after a sequence stay keys.
void ConsoleUserInterface::pollKey()
{
    if (pendingKey != kKeyNone)
        return;
    if (consoleKeysAreRecords()) {
        pendingKey = readConsoleKeyRecord(false);
        return;
    }
    int c = heldChar;
    heldChar = -1;
    if (c < 0)
        c = readChar();
    if (c < 0)
        return;
    // Lines from a pipe or a file end with a line feed; so does a Return
    // typed before the terminal was put in its key mode, which the former
    // mode turned into a line feed.
    if (c == '\n') {
        pendingKey = kKeyReturn;
        return;
    }
    if (c != kKeyEscape) {
        pendingKey = c;
        return;
    }
    int32_t codes[16] = { kKeyEscape };
    int count = 1;
    int waits = 0;
    while (!escapeSequenceEnded(codes, count)) {
        int next = readChar();
        if (next >= 0) {
            codes[count++] = next;
            continue;
        }
        if (consoleInputEnded() || ++waits > 16 || !waitForConsoleInputFor(kEscapeDelayMilliseconds))
            break;
    }
    pendingKey = sequenceKey(codes, count);
}

// Bytes are polled without sleeping, key records waited for; the wait ends
// when input has ended for good.
int ConsoleUserInterface::waitKey()
{
    if (pendingKey == kKeyNone && consoleKeysAreRecords())
        pendingKey = readConsoleKeyRecord(true);
    for (;;) {
        pollKey();
        if (pendingKey != kKeyNone) {
            int key = pendingKey;
            pendingKey = kKeyNone;
            return key;
        }
        if (consoleInputEnded())
            return kKeyNone;
    }
}

bool ConsoleUserInterface::keyAvailable()
{
    pollKey();
    return pendingKey != kKeyNone;
}

bool ConsoleUserInterface::isEscapePressed()
{
    if (!keyAvailable())
        return false;
    if (waitKey() != kKeyEscape)
        return false;
    // Keys typed ahead of the cancel are not meant for what follows it.
    while (keyAvailable())
        waitKey();
    return true;
}

ZoneEcran ConsoleUserInterface::getScreenArea()
{
    ZoneEcran area;
    area.x1 = 1;
    area.y1 = 1;
    area.x2 = screenColumns;
    area.y2 = screenLines;
    return area;
}

// A size text counts only when it is a whole number above 0; one beyond 32
// bits stands for the largest 32-bit value, which the screen limits cut.
static void readSizeText(const char* text, int* value)
{
    if (text == nullptr)
        return;
    bool error = false;
    uint64_t number = parseUnsigned(text, &error);
    if (error) {
        // Only an overflow still counts: all digits, too many of them.
        if (text[0] == '\0' || strspn(text, "0123456789") != strlen(text))
            return;
        number = UINT32_MAX;
    }
    if (number == 0)
        return;
    if (number > UINT32_MAX)
        number = UINT32_MAX;
    *value = number > (uint64_t)INT_MAX ? INT_MAX : (int)number;
}

void ConsoleUserInterface::setDisplaySize(const char* columns, const char* lines)
{
    int width;
    int height;
    getTerminalSize(&width, &height);
    readSizeText(columns, &width);
    readSizeText(lines, &height);
    setScreenSize(width, height, true);
}

void ConsoleUserInterface::ringBell()
{
    ringConsoleBell();
}

void ConsoleUserInterface::pauseProgressTimer() {}
void ConsoleUserInterface::resumeProgressTimer() {}
void ConsoleUserInterface::startFileProgress(uint64_t) {}
void ConsoleUserInterface::updateFileProgress(uint64_t) {}
