// ConsoleDialogs.cpp -- messages, questions, choices, inputs and texts of
// the line-mode interface. A wrong answer is never fatal: each reading loop
// says what is expected and reads again.
#include "program/console/ConsoleUserInterface.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/NumberText.h"
#include "foundation/Screen.h"
#include "foundation/TextScan.h"
#include "program/base/ProgramMessages.h"

namespace {

// The hot letter of a button label is its first letter, upper case.
char hotLetter(ProgramMessage label)
{
    // The label's first letter is taken upper-cased, so a label "yes" gives 'Y'. An empty label
    // gives '\0'.
    return (char)toupper((unsigned char)messageText(label)[0]);
}

// Replaces an owned text by a copy of another (or null).
void replaceText(char** field, const char* text)
{
    // The copy is made before the old text is freed, so text may be *field itself.
    char* copy = duplicateString(text);
    free(*field);
    *field = copy;
}

// A whole unsigned number after optional leading blanks.
bool readUnsigned(const char* line, uint64_t* value)
{
    // Only leading blanks are skipped before parsing. parseUnsigned reports any failure through
    // error.
    bool error = false;
    *value = parseUnsigned(skipBlanks(line), &error);
    return !error;
}

}  // namespace

void ConsoleUserInterface::printTitle(const char* title)
{
    if (title != nullptr)
        printConsole("%s:\n", title);
}

void ConsoleUserInterface::openErrorMessage(const char* text)
{
    beginDialog();
    // A null text prints as an empty line, so the wait prompt still starts on its own line.
    printConsole("%s\n", text != nullptr ? text : "");
}

void ConsoleUserInterface::waitErrorMessage()
{
    printConsole("%s", messageText(msgPressReturn));
    waitForReturn(false, false, nullptr);
}

void ConsoleUserInterface::closeErrorMessage()
{
    endDialog();
    // The progress line is resumed only after the dialog has ended.
    resumeProgressLine();
}

void ConsoleUserInterface::printQuestionPrompt(bool withHelp)
{
    // This produces, for example, "text (Y/N): ", with the help hint added when help exists.
    printConsole("%s (%c/%c%s): ", questionText, hotLetter(msgConsoleYes), hotLetter(msgConsoleNo),
                 withHelp ? messageText(msgConsoleHelpHint) : "");
}

void ConsoleUserInterface::openQuestion(const char* title, const char* text, const char* helpText)
{
    beginDialog();
    pushHelpContext(helpText);
    printTitle(title);
    // The question text is kept so that showHelp can print the prompt again. It is freed in
    // closeQuestion.
    replaceText(&questionText, text != nullptr ? text : "");
    printQuestionPrompt(helpText != nullptr);
}

bool ConsoleUserInterface::getAnswer(bool defaultAnswer)
{
    char yes = hotLetter(msgConsoleYes);
    char no = hotLetter(msgConsoleNo);
    // The default letter is passed to readLine as its default text.
    char defaultLetter[2] = { defaultAnswer ? yes : no, '\0' };
    for (;;) {
        char* line = readLine(defaultLetter, nullptr, nullptr, false);
        // A null line, which is a cancel, counts as no.
        if (line == nullptr)
            return false;
        // Only a one-character answer counts, in either case: "y" gives 'Y', while "yes" gives
        // '\0' and is asked again.
        char answer = line[0] != '\0' && line[1] == '\0' ? (char)toupper((unsigned char)line[0]) : '\0';
        free(line);
        if (answer == yes || answer == no)
            return answer == yes;
        printConsole(messageText(msgConsoleAnswerNotCorrect), yes, no);
    }
}

void ConsoleUserInterface::closeQuestion()
{
    free(questionText);
    // The field is nulled so that showHelp stops repeating this prompt once the question is
    // closed.
    questionText = nullptr;
    popHelpContext();
    endDialog();
    resumeProgressLine();
}

void ConsoleUserInterface::openInformation(const char* title, const char* text, bool wait, const char* helpText)
{
    beginDialog();
    pushHelpContext(helpText);
    printTitle(title);
    printConsole("%s\n", text != nullptr ? text : "");
    // The flag is kept for waitInformation and showHelp, and reset in closeInformation.
    informationWait = wait;
    if (wait)
        printConsole("%s", helpText != nullptr ? messageText(msgConsolePressReturnHelp) : messageText(msgPressReturn));
}

void ConsoleUserInterface::waitInformation()
{
    if (informationWait)
        waitForReturn(true, false, nullptr);
}

void ConsoleUserInterface::closeInformation()
{
    informationWait = false;
    popHelpContext();
    endDialog();
    resumeProgressLine();
}

void ConsoleUserInterface::openListChoice(const char* title, const char* text, const StringArray& lines,
                                          bool cancelAllowed, bool backAllowed, const char* helpText)
{
    beginDialog();
    pushHelpContext(helpText);
    printTitle(title);
    if (text != nullptr) {
        // The text is indented by 5 columns when a list follows; otherwise it uses the full width.
        if (lines.getSize() != 0)
            printWrapped(text, screenColumns - 5, 5);
        else
            printWrapped(text, screenColumns, 0);
    }
    printNumberedList(true, backAllowed, lines);
    // The lines and flags are kept so that showHelp can print the list again.
    listLines = lines;
    listOpen = true;
    listCancelAllowed = cancelAllowed;
    listBackAllowed = backAllowed;
    listNumbered = true;
}

// The reading loop of list and described choices. stopOnEscape makes
// Escape end the run; otherwise Escape cancels when cancelAllowed and the
// caller can be told, and is ignored else.
long ConsoleUserInterface::readChoice(size_t count, bool cancelAllowed, bool* cancelled, bool* back,
                                      bool stopOnEscape)
{
    char backLetter = hotLetter(msgConsoleBack);
    for (;;) {
        char* line = readLine(nullptr, nullptr, nullptr, stopOnEscape);
        // A null line cancels only when cancel is allowed and the caller passed cancelled;
        // otherwise the line is read again.
        if (line == nullptr) {
            if (cancelled != nullptr && cancelAllowed) {
                *cancelled = true;
                return -1;
            }
            continue;
        }
        const char* answer = skipBlanks(line);
        // Back is recognized whenever the caller passed back, with the answer's first letter
        // compared case-insensitively.
        if (back != nullptr && toupper((unsigned char)answer[0]) == backLetter) {
            free(line);
            *back = true;
            return -1;
        }
        uint64_t index;
        // Choices are numbered from 0, so a count of 5 accepts 0 to 4. The error message then
        // shows that range.
        bool valid = readUnsigned(answer, &index) && index < count;
        free(line);
        if (valid)
            return (long)index;
        printConsole(messageText(msgConsoleNumberNotCorrect), formatWord(0),
                     formatWord(count != 0 ? count - 1 : 0));
        printConsole(": ");
    }
}

long ConsoleUserInterface::getListChoice(bool* cancelled, bool* back)
{
    if (cancelled != nullptr)
        *cancelled = false;
    if (back != nullptr)
        *back = false;
    // An empty list only waits for Return and returns -1. cancelled is set by waitForReturn.
    if (listLines.getSize() == 0) {
        printConsole("%s", messageText(msgPressReturn));
        waitForReturn(false, true, cancelled);
        return -1;
    }
    return readChoice(listLines.getSize(), listCancelAllowed, cancelled, back,
                      listCancelAllowed && cancelled == nullptr);
}

void ConsoleUserInterface::closeListChoice()
{
    listLines.removeAll();
    listOpen = false;
    listCancelAllowed = false;
    listBackAllowed = false;
    listNumbered = false;
    popHelpContext();
    endDialog();
    resumeProgressLine();
}

// The column widths are the full-screen form's; the line mode measures
// the texts itself.
void ConsoleUserInterface::openDescribedChoice(const char* title, const char* text,
                                               const BasicArray<unsigned int, unsigned int const>&,
                                               const StringArray& columnTitles,
                                               const BasicArray<StringArray*, StringArray* const>& rows,
                                               bool backAllowed, const char* helpText)
{
    beginDialog();
    pushHelpContext(helpText);
    printTitle(title);
    printWrapped(text, screenColumns, 0);
    tableHeader = columnTitles;
    tableRows.removeAll();
    for (size_t r = 0; r < rows.getSize(); ++r)
        tableRows.add(rows[r] != nullptr ? new StringArray(*rows[r]) : new StringArray());
    tableOpen = true;
    listBackAllowed = backAllowed;
    printTable(true, backAllowed, tableHeader, tableRows);
}

long ConsoleUserInterface::getDescribedChoice(bool* cancelled, bool* back)
{
    if (cancelled != nullptr)
        *cancelled = false;
    if (back != nullptr)
        *back = false;
    // Described choices always allow cancel. Escape ends the run when the caller passed no
    // cancelled.
    return readChoice(tableRows.getSize(), true, cancelled, back, cancelled == nullptr);
}

void ConsoleUserInterface::closeDescribedChoice()
{
    tableHeader.removeAll();
    tableRows.removeAll();
    tableOpen = false;
    listBackAllowed = false;
    popHelpContext();
    endDialog();
    resumeProgressLine();
}

int ConsoleUserInterface::askYesNoAll(const char* text)
{
    // In a paged report with lines already printed, the user presses Return first and the line
    // count starts over.
    if (reportLineCount != 0 && reportPaging) {
        printConsole("%s", messageText(msgPressReturn));
        waitForReturn(false, false, nullptr);
        reportLineCount = 0;
    }
    static const ProgramMessage kAnswers[] = {
        msgConsoleYes, msgConsoleNo, msgConsoleAll, msgConsoleNone, msgConsoleCancel
    };
    StringArray lines;
    for (ProgramMessage answer : kAnswers)
        lines.add(messageText(answer));
    openListChoice(messageText(msgConsoleConfirmation), text, lines, true, false, nullptr);
    bool cancelled = false;
    long choice = getListChoice(&cancelled, nullptr);
    closeListChoice();
    // The result is the answer's index: 0 yes, 1 no, 2 all, 3 none, 4 cancel. A cancel or a
    // negative choice is also mapped to 4.
    return cancelled || choice < 0 ? 4 : (int)choice;
}

void ConsoleUserInterface::openNumberInput(const char* title, const char* text, uint64_t minimum,
                                           uint64_t maximum, const uint64_t* defaultValue,
                                           const StringArray* exampleLines, const StringArray* exampleValues,
                                           const char* helpText)
{
    beginDialog();
    pushHelpContext(helpText);
    if (text == nullptr)
        text = "";
    numberMinimum = minimum;
    numberMaximum = maximum;
    // The newline after the text is added only when the text is not empty.
    char* range = formatAllocated(messageText(msgConsoleValueRange), text, text[0] != '\0' ? "\n" : "",
                                  formatWord(minimum), formatWord(maximum));
    free(inputPrompt);
    // The prompt is kept so that showHelp can print it again.
    inputPrompt = formatAllocated("%s ", range);
    free(range);
    printTitle(title);
    if (exampleLines != nullptr) {
        printConsole("%s\n", messageText(msgConsoleExamples));
        printNumberedList(false, false, *exampleLines);
    }
    printConsole("%s", inputPrompt);
    free(numberDefault);
    numberDefault = nullptr;
    // An explicit default wins. Otherwise the first example value is used, and with neither there
    // is no default.
    if (defaultValue != nullptr)
        numberDefault = formatAllocated("%llu", (unsigned long long)*defaultValue);
    else if (exampleValues != nullptr && exampleValues->getSize() != 0)
        numberDefault = duplicateString((*exampleValues)[0]);
}

uint64_t ConsoleUserInterface::getNumberInput(bool* cancelled)
{
    if (cancelled != nullptr)
        *cancelled = false;
    for (;;) {
        // numberDefault is passed to readLine as its default text.
        char* line = readLine(numberDefault, nullptr, nullptr, false);
        if (line == nullptr) {
            if (cancelled != nullptr)
                *cancelled = true;
            // The result is 0 with cancelled set, or just 0 when the caller passed no cancelled.
            return 0;
        }
        uint64_t value;
        // Both bounds are inclusive. With a minimum of 1 and a maximum of 256, the values 0 and
        // 257 are rejected.
        bool valid = readUnsigned(line, &value) && value >= numberMinimum && value <= numberMaximum;
        free(line);
        if (valid)
            return value;
        printConsole(messageText(msgConsoleNumberNotCorrect), formatWord(numberMinimum),
                     formatWord(numberMaximum));
        printConsole(": ");
    }
}

void ConsoleUserInterface::closeNumberInput()
{
    free(inputPrompt);
    inputPrompt = nullptr;
    free(numberDefault);
    numberDefault = nullptr;
    popHelpContext();
    endDialog();
}

void ConsoleUserInterface::openStringInput(const char* title, const char* text, const char* helpText)
{
    beginDialog();
    pushHelpContext(helpText);
    if (title != nullptr)
        printConsole("%s\n", title);
    free(inputPrompt);
    inputPrompt = formatAllocated("%s\n", text != nullptr ? text : "");
    printConsole("%s", inputPrompt);
}

const char* ConsoleUserInterface::getStringInput(bool stopWhenCancelled)
{
    for (;;) {
        char* line = readLine(nullptr, nullptr, nullptr, stopWhenCancelled);
        if (line == nullptr)
            return nullptr;
        // Empty lines are refused. The answer is owned here and stays valid until the next answer
        // or closeStringInput.
        if (line[0] != '\0') {
            free(stringAnswer);
            stringAnswer = line;
            return stringAnswer;
        }
        free(line);
        printConsole("%s\n", messageText(msgConsoleStringEmpty));
    }
}

void ConsoleUserInterface::closeStringInput()
{
    free(inputPrompt);
    inputPrompt = nullptr;
    free(stringAnswer);
    stringAnswer = nullptr;
    popHelpContext();
    endDialog();
    resumeProgressLine();
}

// The initial text is the full-screen form's; the line mode starts empty.
void ConsoleUserInterface::openTextInput(const char* title, const char* text, const char* question, bool,
                                         const char* helpText)
{
    beginDialog();
    pushHelpContext(helpText);
    if (title != nullptr)
        printConsole("%s\n", title);
    free(inputPrompt);
    // The text-end hint is appended to the prompt, and the prompt is kept for showHelp.
    inputPrompt = formatAllocated("%s%s", text != nullptr ? text : "", messageText(msgConsoleTextEnd));
    printConsole("%s", inputPrompt);
    // A null question means no follow-up question is asked.
    replaceText(&followUpQuestion, question);
}

char* ConsoleUserInterface::getTextInput(bool stopWhenCancelled, bool* answer)
{
    // Every non-empty line is appended with a newline, and the first empty line ends the input
    // without being added. The lines "a", "b" and "" give "a\nb\n".
    char* text = duplicateString("");
    for (;;) {
        char* line = readLine(nullptr, nullptr, nullptr, stopWhenCancelled);
        if (line == nullptr) {
            free(text);
            return nullptr;
        }
        bool empty = line[0] == '\0';
        if (!empty) {
            appendString(&text, line);
            appendString(&text, "\n");
        }
        free(line);
        if (empty)
            break;
    }
    if (answer != nullptr)
        *answer = followUpQuestion != nullptr ? askQuestion(nullptr, followUpQuestion, nullptr, true) : false;
    return text;
}

void ConsoleUserInterface::closeTextInput()
{
    free(inputPrompt);
    inputPrompt = nullptr;
    free(followUpQuestion);
    followUpQuestion = nullptr;
    popHelpContext();
    endDialog();
    resumeProgressLine();
}

bool ConsoleUserInterface::showText(const char* title, const char* text, bool paged, bool escapeAllowed)
{
    int lineCount = 0;
    if (title != nullptr) {
        printTitle(title);
        // The title counts as one printed line for paging.
        lineCount = 1;
    }
    bool stopped = printPaged(text, &lineCount, paged, escapeAllowed);
    // The final wait happens only when paging is on, the user did not stop, and something was
    // printed.
    if (!stopped && lineCount != 0 && paged) {
        printConsole("%s", escapeAllowed ? messageText(msgConsolePressReturnStop) : messageText(msgPressReturn));
        waitForReturn(false, escapeAllowed, &stopped);
    }
    return stopped;
}

// After the help the user sees again what was asked.
void ConsoleUserInterface::showHelp(const char* helpText)
{
    if (helpText == nullptr)
        return;
    printConsole("\n\n");
    showText(nullptr, helpText, true, true);
    // The first open dialog found, in this order, is reprinted: question, list, table, input
    // prompt, then information wait.
    if (questionText != nullptr)
        printQuestionPrompt(true);
    else if (listOpen)
        printNumberedList(listNumbered, listBackAllowed, listLines);
    else if (tableOpen)
        printTable(true, listBackAllowed, tableHeader, tableRows);
    else if (inputPrompt != nullptr)
        printConsole("%s", inputPrompt);
    else if (informationWait)
        printConsole("%s", messageText(msgConsolePressReturnHelp));
}
