// ConsoleProgress.cpp -- the dot line of a running copy, how dialogs break
// into it, the simulation driver's information and the file report.
#include "program/console/ConsoleUserInterface.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/ProgressArithmetic.h"
#include "foundation/Screen.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/streams/Flux.h"
#include "program/base/ProgramMessages.h"

namespace {

// Fifty dots make a line and 200 fill the bar, so it spans four lines; a line's per cent is dot /
// 2, so dot 50 prints 25 % and dot 200 prints 100 %.
const unsigned kDotsPerLine = 50;
const unsigned kDotsInAll = 200;
const size_t kHistoryLines = 100;

}  // namespace

// Dot d (from 1) is followed by a blank when d is a multiple of 10 and
// ends its line with the per cent when d is a multiple of 50.
void ConsoleUserInterface::printDots(unsigned from, unsigned to)
{
    // Dots are numbered from 1, so the range is from + 1 to to; from 48 to 53 prints dots 49 and
    // 50, a blank, " 25 %" and a line feed, then dots 51 to 53 on the next line.
    for (unsigned dot = from + 1; dot <= to; ++dot) {
        printConsole(".");
        if (dot % 10 == 0)
            printConsole(" ");
        if (dot % kDotsPerLine == 0)
            printConsole("%3lu %%\n", formatWord(dot / 2));
    }
}

void ConsoleUserInterface::beginDialog()
{
    // Only the outermost dialog breaks the dot line: the line feed gives the dialog its own line,
    // and the suspended state stops advanceProgress from printing underneath it.
    if (dialogDepth == 0 && progressActive) {
        printConsole("\n");
        progressSuspended = true;
        progressActive = false;
    }
    ++dialogDepth;
}

void ConsoleUserInterface::endDialog()
{
    // An unmatched end leaves the depth at 0 instead of letting it go below zero.
    if (dialogDepth > 0)
        --dialogDepth;
    // The line becomes active again only if the outermost beginDialog suspended it, so a dialog
    // opened with no progress running turns nothing on.
    if (dialogDepth == 0 && progressSuspended) {
        progressSuspended = false;
        progressActive = true;
    }
}

void ConsoleUserInterface::resumeProgressLine()
{
    // The partial line is printed again after other text broke into it; with 73 dots it prints
    // dots 51 to 73, with blanks after 60 and 70. At a multiple of 50 the line is already ended,
    // so nothing is printed.
    if (progressActive && dotCount % kDotsPerLine != 0)
        printDots(dotCount - dotCount % kDotsPerLine, dotCount);
}

// While a dialog holds the screen nothing is printed and the count stays:
// the next update after the dialog catches up.
void ConsoleUserInterface::advanceProgress(unsigned target)
{
    if (target > kDotsInAll)
        target = kDotsInAll;
    // The count never moves backwards, and nothing is printed while the line is suspended or
    // closed.
    if (!progressActive || target <= dotCount)
        return;
    printDots(dotCount, target);
    dotCount = target;
}

void ConsoleUserInterface::printStreamLabel(bool source)
{
    Flux* stream = source ? progressSource : progressDestination;
    // Kind 5: the few lines a progress display shows of the stream.
    char* description = stream != nullptr ? stream->getDescription(kTextDescription) : nullptr;
    // A missing stream passes a null description to printLabelledLines.
    printLabelledLines(messageText(source ? msgConsoleSource : msgConsoleDestination), description);
    free(description);
}

void ConsoleUserInterface::openProgress(const char* title, Flux* source, Flux* destination, bool measureSource)
{
    printTitle(title);
    progressSource = source;
    progressDestination = destination;
    followSource = measureSource;
    if (source != nullptr)
        printStreamLabel(true);
    if (destination != nullptr)
        printStreamLabel(false);
    // The count is reset only after the labels are printed, and the line is marked active just
    // before the Escape hint is printed.
    dotCount = 0;
    progressActive = true;
    progressSuspended = false;
    printConsole("%s\n", messageText(msgConsolePressEscape));
}

void ConsoleUserInterface::updateProgress()
{
    // Only the stream chosen by measureSource drives the dots.
    Flux* stream = followSource ? progressSource : progressDestination;
    if (stream == nullptr)
        return;
    uint64_t size = stream->getSize();
    // A stream of size 0 moves no dots.
    if (size == 0)
        return;
    // The stream's position against its size is scaled to the 200 dots.
    advanceProgress((unsigned)progressShare(stream->getPosition(), size, kDotsInAll));
}

void ConsoleUserInterface::addProgressLine(const char* text)
{
    // The text gets a line of its own, and then the dots of the current partial line are printed
    // again below it.
    printConsole("\n%s\n", text != nullptr ? text : "");
    resumeProgressLine();
}

void ConsoleUserInterface::restartProgress(bool source)
{
    Flux* stream = source ? progressSource : progressDestination;
    if (stream == nullptr)
        return;
    printConsole("\n");
    printStreamLabel(source);
    // Only a restart of the followed stream starts the dots over. Restarting the other stream
    // reprints its label and the dots so far.
    if (source == followSource)
        dotCount = 0;
    resumeProgressLine();
}

void ConsoleUserInterface::closeProgress(bool)
{
    // At 200 dots printDots has already ended the line.
    if (dotCount < kDotsInAll)
        printConsole("\n");
    progressSource = nullptr;
    progressDestination = nullptr;
    dotCount = 0;
    progressActive = false;
    progressSuspended = false;
}

void ConsoleUserInterface::openDriverInformation(const char* text, const StringArray& files)
{
    printConsole("%s\n", messageText(msgConsoleDriverInformation));
    printWrapped(text, screenColumns, 0);
    printNumberedList(false, false, files);
    driverFiles = files;
    // The question is opened only when there are files. getStopSimulating and
    // closeDriverInformation test the same condition, so each open question is closed once.
    if (driverFiles.getSize() != 0)
        openQuestion(nullptr, messageText(msgConsoleStopSimulating), nullptr);
}

bool ConsoleUserInterface::getStopSimulating()
{
    // Without files the answer is always false; with files, a missing answer counts as false.
    return driverFiles.getSize() != 0 && getAnswer(false);
}

void ConsoleUserInterface::closeDriverInformation()
{
    if (driverFiles.getSize() != 0)
        closeQuestion();
    driverFiles.removeAll();
}

void ConsoleUserInterface::openFileReport(bool copy, bool verbose, bool paged)
{
    reportCopy = copy;
    reportVerbose = verbose;
    reportPaging = paged;
    filesToDo = 0;
    filesDone = 0;
    directoriesToDo = 0;
    directoriesDone = 0;
    reportLineCount = 0;
    reportLines = 0;
}

void ConsoleUserInterface::reportFile(const char* source, const char* destination)
{
    if (!reportVerbose)
        return;
    char* text = destination != nullptr ? formatAllocated("%s -> %s", source, destination)
                                        : duplicateString(source);
    // reportFile, addReportLine and closeFileReport share reportLineCount, so paging counts all of
    // their lines as one text.
    printPaged(text, &reportLineCount, reportPaging, false);
    free(text);
}

void ConsoleUserInterface::addFilesToDo(size_t count) { filesToDo += count; }
void ConsoleUserInterface::addDirectoryToDo() { ++directoriesToDo; }
void ConsoleUserInterface::addFileDone() { ++filesDone; }
void ConsoleUserInterface::addDirectoryDone() { ++directoriesDone; }

bool ConsoleUserInterface::addReportLine(const char* text)
{
    bool stopped = printPaged(text, &reportLineCount, reportPaging, false);
    // reportLines counts every added line, including one where printPaged returned true.
    ++reportLines;
    return stopped;
}

void ConsoleUserInterface::closeFileReport(bool completed)
{
    if (reportVerbose) {
        ProgramMessage ended = reportCopy ? (completed ? msgConsoleCopyEnded : msgConsoleCopyNotEnded)
                                          : (completed ? msgConsoleRemoveEnded : msgConsoleRemoveNotEnded);
        char* text = formatAllocated("%s %llu/%llu - %s %llu/%llu\n%s", messageText(msgConsoleFiles),
                                     (unsigned long long)filesDone, (unsigned long long)filesToDo,
                                     messageText(msgConsoleDirectories), (unsigned long long)directoriesDone,
                                     (unsigned long long)directoriesToDo, messageText(ended));
        printPaged(text, &reportLineCount, reportPaging, false);
        free(text);
    }
    // When paging and at least one line was printed, the report waits for Return so its last page
    // stays on screen.
    if (reportLineCount != 0 && reportPaging) {
        printConsole("%s", messageText(msgPressReturn));
        waitForReturn(false, false, nullptr);
    }
}

void ConsoleUserInterface::rememberLine(StringArray& history, const char* line)
{
    // The oldest line is at index 0; adding the 101st line drops it.
    history.add(line);
    while (history.getSize() > kHistoryLines)
        history.remove(0);
}
