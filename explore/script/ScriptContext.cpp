// ScriptContext.cpp -- making and ending contexts, positions of lines,
// the output channel, error messages, tracing and the abort question.
#include "explore/script/ScriptContext.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/ExploreMessages.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "host/ProcessEnvironment.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"

// Holds no tables and owns nothing. A child built this way gets its tables from initChild.
ScriptContext::ScriptContext()
    : driver(nullptr), kind(kKindTopLevel), lastSucceeded(1), endState(kRunning),
      onErrorMode(kRunning), onErrorLabel(nullptr), onErrorSet(0), variableNames(nullptr),
      variableValues(nullptr), currentLine(0), functionNames(nullptr), functionBodies(nullptr),
      functionFirstLines(nullptr), inFunctionDefinition(0), pendingLabel(nullptr),
      captureText(nullptr), captureSize(nullptr), outputFile(nullptr), outputError(nullptr),
      scriptNames(nullptr), scriptFirstLines(nullptr), firstLineNumber(1), printMode(kPrintNone),
      callDepth(0), ownsTables(false)
{
}

ScriptContext::ScriptContext(Driver* exploredDriver) : ScriptContext()
{
    driver = exploredDriver;
    ownsTables = true;
    variableNames = new StringArray();
    variableValues = new StringArray();
    functionNames = new StringArray();
    functionBodies = new DeleteArray<StringArray>();
    functionFirstLines = new T_LineNumbers();
    scriptNames = new StringArray();
    scriptFirstLines = new T_LineNumbers();
    scriptNames->add(nullptr);
    scriptFirstLines->add(1);

    // "#", "@" and the numbers are the arguments of called scripts; the
    // exploration itself has none.
    for (const char* const* entry = processEnvironment(); *entry != nullptr; ++entry) {
        // Environment entries without '=' are skipped.
        const char* equal = strchr(*entry, '=');
        if (equal == nullptr)
            continue;
        size_t length = (size_t)(equal - *entry);
        char* name = (char*)allocMemory(length + 1);
        memcpy(name, *entry, length);
        name[length] = '\0';
        bool notNumber = false;
        parseUnsigned(name, &notNumber);
        // Imports environment variables except "#", "@", names that parse as numbers, and empty
        // names. "HOME=/x" is set; "1=x" is not.
        if (strcmp(name, "#") != 0 && strcmp(name, "@") != 0 && notNumber && *name != '\0')
            setVariable(name, equal + 1);
        free(name);
    }
}

// The labels are always freed. The tables are deleted only when owned, since a function child uses
// the caller's tables.
ScriptContext::~ScriptContext()
{
    free(pendingLabel);
    free(onErrorLabel);
    if (!ownsTables)
        return;
    delete variableNames;
    delete variableValues;
    delete functionNames;
    delete functionBodies;
    delete functionFirstLines;
    delete scriptNames;
    delete scriptFirstLines;
}

void ScriptContext::initChild(ScriptContext* parent, uint32_t childKind, uint64_t firstLine,
                              const StringArray& words)
{
    driver = parent->driver;
    kind = childKind;
    lastSucceeded = 1;
    endState = kRunning;
    onErrorMode = parent->onErrorMode;
    printMode = parent->printMode;
    // A capture or redirection of the calling command takes everything
    // the call outputs.
    captureText = parent->captureText;
    captureSize = parent->captureSize;
    outputFile = parent->outputFile;
    outputError = parent->outputError;
    onErrorSet = 0;
    free(onErrorLabel);
    onErrorLabel = duplicateString(parent->onErrorLabel);
    firstLineNumber = firstLine;
    callDepth = parent->callDepth + 1;
    if (childKind == kKindFunction) {
        ownsTables = false;
        variableNames = parent->variableNames;
        variableValues = parent->variableValues;
        functionNames = parent->functionNames;
        functionBodies = parent->functionBodies;
        functionFirstLines = parent->functionFirstLines;
        scriptNames = parent->scriptNames;
        scriptFirstLines = parent->scriptFirstLines;
    } else {
        ownsTables = true;
        variableNames = new StringArray(*parent->variableNames);
        variableValues = new StringArray(*parent->variableValues);
        functionNames = new StringArray();
        functionBodies = new DeleteArray<StringArray>();
        functionFirstLines = new T_LineNumbers();
        scriptNames = new StringArray();
        scriptFirstLines = new T_LineNumbers();
        scriptNames->add(words.getSize() != 0 ? words[0] : nullptr);
        scriptFirstLines->add(1);
    }
    installArguments(words, parent->localNames, childKind == kKindFunction);
}

// While a definition is open, the function being defined is the last one added to functionNames.
const char* ScriptContext::definedFunction() const
{
    if (!inFunctionDefinition || functionNames->getSize() == 0)
        return nullptr;
    return (*functionNames)[functionNames->getSize() - 1];
}

const char* ScriptContext::locateLine(uint64_t number, uint64_t* lineInScript) const
{
    size_t count = scriptFirstLines->getSize();
    size_t entry = 0;
    for (size_t i = 0; i < count; ++i) {
        if ((*scriptFirstLines)[i] <= number)
            entry = i;
    }
    uint64_t first = count != 0 ? (*scriptFirstLines)[entry] : 1;
    if (lineInScript != nullptr)
        *lineInScript = number - first + 1;
    return count != 0 ? (*scriptNames)[entry] : nullptr;
}

// Returns the index in labelLines, or its count when no label matches. The name must be followed
// only by blanks: ":loop " matches "loop" but not "lo".
size_t ScriptContext::findLabel(const char* name) const
{
    size_t count = labelLines.getSize();
    for (size_t i = 0; i < count; ++i) {
        size_t index = (size_t)labelLines[i];
        // Label entries pointing past the lines, or at a removed line, are skipped.
        if (index < lines.getSize() && lines[index] != nullptr) {
            const char* line = lines[index];
            while (*line == ' ' || *line == '\t')
                ++line;
            // The stored line is ':' and the name, blanks around it.
            const char* stored = line + 1;
            size_t length = strlen(name);
            if (strncmp(stored, name, length) == 0) {
                const char* rest = stored + length;
                while (*rest == ' ' || *rest == '\t')
                    ++rest;
                if (*rest == '\0')
                    return i;
            }
        }
    }
    return count;
}

// Adds "script:line:" before the text when the current line belongs to a named script. Typed lines
// get the plain text.
void ScriptContext::showScriptError(const char* text)
{
    uint64_t line = 0;
    const char* script = locateLine(firstLineNumber + currentLine, &line);
    if (script == nullptr) {
        showError(text);
        return;
    }
    char* message = formatAllocated("%s:%lu:%s", script, formatWord(line), text);
    showError(message);
    free(message);
}

// The trace starts with "+", or "++" for an executed command, then the script name or "-" and the
// line in it.
void ScriptContext::printCommand(uint64_t number, const char* text, bool executed)
{
    uint64_t line = 0;
    const char* script = locateLine(number, &line);
    char* trace = formatAllocated("%s%s:%lu>%s", executed ? "++" : "+",
                                  script != nullptr ? script : "-", formatWord(line), text);
    if (currentUserInterface != nullptr)
        currentUserInterface->showText(nullptr, trace, false, true);
    free(trace);
}

// The full-screen title: the command line on one row of the screen.
static char* outputTitle(const char* title)
{
    // A title is used only on a windowed interface. Tabs become blanks, the first other
    // non-printable character ends the title with "...", and a title wider than the screen is cut
    // to end in "...". For width 10 and 15 characters, the first 7 and "..." are kept.
    UserInterface* ui = currentUserInterface;
    if (title == nullptr || ui == nullptr || !ui->isWindowed())
        return nullptr;
    ZoneEcran area = ui->getScreenArea();
    size_t width = area.x2 >= area.x1 ? (size_t)(area.x2 - area.x1 + 1) : 0;
    size_t length = strlen(title);
    // length + 4 holds at most length - 1 characters, "..." and the NUL.
    char* text = (char*)allocMemory(length + 4);
    size_t n = 0;
    for (const char* p = title; *p != '\0'; ++p) {
        char c = *p == '\t' ? ' ' : *p;
        if ((unsigned char)c < ' ' || (unsigned char)c > '~') {
            memcpy(text + n, "...", 3);
            n += 3;
            break;
        }
        text[n++] = c;
    }
    text[n] = '\0';
    if (width >= 3 && n > width)
        memcpy(text + width - 3, "...", 4);
    return text;
}

// Capture takes precedence over the file, and the file over the screen. A line end is added only
// when asked for and when the text does not already end with one.
bool ScriptContext::output(const char* title, const char* text, bool paged, bool addNewline)
{
    size_t length = strlen(text);
    bool newline = addNewline && (length == 0 || text[length - 1] != '\n');
    if (captureText != nullptr) {
        // *captureSize counts the text plus its NUL. Once it reaches kCaptureOverflow, every later
        // output fails.
        if (*captureSize >= kCaptureOverflow)
            return false;
        uint64_t added = length + (newline ? 1 : 0);
        if (*captureSize + added + 1 >= kCaptureOverflow) {
            *captureSize = kCaptureOverflow;
            return false;
        }
        // Starting from size 1, an empty buffer, adding "ab" with a line end makes added 3, a
        // 4-byte buffer, and size 4.
        size_t used = (size_t)*captureSize - 1;
        *captureText = (char*)reallocMemory(*captureText, (size_t)(*captureSize + added));
        memcpy(*captureText + used, text, length);
        if (newline)
            (*captureText)[used + length] = '\n';
        (*captureText)[used + added] = '\0';
        *captureSize += added;
        return true;
    }
    if (outputFile != nullptr) {
        // After the first write failure, every later output to the file is refused.
        if (*outputError != nullptr)
            return false;
        if (length != 0 && outputFile->write(text, length) != length) {
            *outputError = duplicateString(outputFile->driver->getErrorText());
            return false;
        }
        if (newline && outputFile->write("\n", 1) != 1) {
            *outputError = duplicateString(outputFile->driver->getErrorText());
            return false;
        }
        return true;
    }
    UserInterface* ui = currentUserInterface;
    if (ui == nullptr)
        return false;
    char* shownTitle = outputTitle(title);
    // An empty text with a line end shows "\n". showText reports a stop, which output turns into
    // false.
    bool stopped = ui->showText(shownTitle, length == 0 && newline ? "\n" : text, paged, true);
    free(shownTitle);
    return !stopped;
}

// The question names the script and line, or user input when the line was typed. A yes sets
// endState to kExit. Without a user interface, the run is not aborted.
bool ScriptContext::askAbort()
{
    UserInterface* ui = currentUserInterface;
    if (ui == nullptr)
        return false;
    uint64_t line = 0;
    const char* script = locateLine(firstLineNumber + currentLine, &line);
    char* question = formatAllocated(messageText(msgExploreAbortQuestion),
                                     script != nullptr ? script : messageText(msgExploreUserInput),
                                     formatWord(line));
    bool abort = ui->askQuestion(messageText(msgExploreConfirmation), question, nullptr, false);
    free(question);
    if (abort)
        endState = kExit;
    return abort;
}

// The abort question is asked only when escape has been pressed.
bool ScriptContext::pollEscape()
{
    UserInterface* ui = currentUserInterface;
    if (ui == nullptr || !ui->isEscapePressed())
        return false;
    return askAbort();
}
