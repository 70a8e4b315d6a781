// ScriptContext.h -- the state in which explore commands run: one context
// for the exploration, one more for each function or script being called.
#ifndef TARVELKIT_EXPLORE_SCRIPT_SCRIPT_CONTEXT_H
#define TARVELKIT_EXPLORE_SCRIPT_SCRIPT_CONTEXT_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/DeleteArray.h"
#include "foundation/StringArray.h"
#include "foundation/VariableExpansion.h"

class Driver;
class IO_Driver;
class IO_File;

typedef BasicArray<uint64_t, uint64_t const> T_LineNumbers;

// Line numbers: a line of a context has the number firstLineNumber plus
// its index in lines. The line map (scriptNames, scriptFirstLines) turns
// such a number into a script and a line of it: the last entry whose first
// line is not greater than the number. A function context uses its
// caller's map, so its lines carry the place where it was written.
class ScriptContext
{
public:
    // The context's kinds: the command table's index of the command that
    // made it, or one past the table for the exploration itself.
    enum {
        kKindEcall = 38,
        kKindScall = 39,
        kKindFunction = 49,
        kKindTopLevel = 50
    };
    // End states and error policies.
    enum { kRunning = 0, kEnd = 1, kReturn = 2, kExit = 3, kErrorGoto = 4 };
    // printcmd modes, as bits: read 1, exec 2.
    enum { kPrintNone = 0, kPrintRead = 1, kPrintExec = 2, kPrintBoth = 3 };

    // The exploration's context over a mounted driver, its variables
    // copied from the process environment.
    explicit ScriptContext(Driver* driver);
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // Makes this blank context the one of a call: a function (kind 49,
    // which shares the parent's tables) or a script (38, 39, with copies).
    // words[0] is the function or script name.
    void initChild(ScriptContext* parent, uint32_t childKind, uint64_t firstLine,
                   const StringArray& words);

    // Appends one line and runs from it; the result of the last command.
    bool executeLine(const char* text);
    bool runLines(size_t first);
    // Reports a definition or label left open when the lines ran out and
    // applies the error policy; false when it reported something.
    bool finishRun();
    // On the caller: takes the finished child's end state; true when the
    // call must count as failed.
    bool propagateEndState(ScriptContext* child);
    bool callFunction(const char* arguments);
    // kind 38 reads the script on the explored driver, 39 through the
    // mount table; sameContext runs it in this context (start-up script).
    bool callScript(uint32_t scriptKind, const char* arguments, bool sameContext);

    // The output of every command: into a capture, a file or the screen.
    // False when it could not be delivered or the user stopped it.
    bool output(const char* title, const char* text, bool paged, bool addNewline);
    // Shows an error with the position of the current line.
    void showScriptError(const char* text);
    // The script of a line number (null for typed input) and the line in it.
    const char* locateLine(uint64_t number, uint64_t* lineInScript) const;
    // Index in labelLines, or its count when the label is not defined.
    size_t findLabel(const char* name) const;
    bool askAbort();
    bool pollEscape();
    void printCommand(uint64_t number, const char* text, bool executed);
    // The whole exploration: mount, start-up script, prompt, unmount.
    bool runExplore();

    // Variables (the table is kept sorted; lookups are exact).
    // Index of name, or the table's size.
    size_t findVariable(const char* name) const;
    // The value of name, or null.
    const char* variableValue(const char* name) const;
    void setVariable(const char* name, const char* value);
    void removeVariable(const char* name);
    void installArguments(const StringArray& words, const StringArray& callerLocals,
                          bool isFunction);
    void restoreHiddenVariables();
    bool setOrUnsetVariable(const char* commandLine, bool isSet, const char* arguments);
    bool declareLocal(const char* arguments);
    bool shiftArguments(const char* arguments);
    bool shiftVariableWords(const char* commandLine, const char* arguments);
    bool evaluateCondition(const char* arguments);

    // Commands over files; listed or shown null means the host tree
    // through the mount table. sortKey and typeMask as edir's options set
    // them (0: every type).
    bool listDirectory(Driver* listed, uint32_t sortKey, bool paged, bool ignoreCase,
                       bool shortForm, uint32_t typeMask, const StringArray& paths,
                       const char* title);
    // ecat, scat, emore and smore: each word a file, or a pattern of the
    // regular files to print. The first failure, or a display the user
    // stopped, ends the command.
    bool showFiles(Driver* shown, const StringArray& words, bool ignoreCase, bool paged);
    // One file: text whole, other content as a dump. *stopped set when the
    // user stopped the display; false after a failure (shown).
    bool showFile(Driver* shown, const char* path, bool paged, bool* stopped);
    // Shows size bytes of file in hexadecimal, in screen-sized chunks read
    // in turn, or from loaded when the content is in memory already. Sets
    // *stopped when the user stopped the display; false after a read error
    // (shown).
    bool dumpFile(const char* path, IO_File* file, uint64_t size, const unsigned char* loaded,
                  bool paged, bool* stopped);
    // etofile (onDriver) and stofile: a value or a command's output into
    // a file.
    bool writeToFile(bool onDriver, const char* arguments);

    // The function being defined, or null.
    const char* definedFunction() const;

    // The fields, in the order the interpreter's record gives them.
    Driver* driver;   // not owned; stays first
    uint32_t kind;
    uint8_t lastSucceeded;
    uint32_t endState;
    uint32_t onErrorMode;
    char* onErrorLabel;
    uint8_t onErrorSet;
    StringArray* variableNames;
    StringArray* variableValues;
    StringArray lines;
    uint64_t currentLine;
    StringArray* functionNames;
    DeleteArray<StringArray>* functionBodies;
    T_LineNumbers* functionFirstLines;
    StringArray hiddenNames;
    StringArray hiddenValues;
    StringArray localNames;
    uint8_t inFunctionDefinition;
    T_LineNumbers labelLines;
    char* pendingLabel;
    // Not owned: the capture of a "set <" and the file of a "tofile <".
    char** captureText;
    uint64_t* captureSize;
    IO_File* outputFile;
    char** outputError;
    StringArray* scriptNames;
    T_LineNumbers* scriptFirstLines;
    uint64_t firstLineNumber;
    uint32_t printMode;
    // Calls of functions and scripts that lead to this context: 0 at the
    // top level.
    uint32_t callDepth;

private:
    // Whether one more call may be made from here; shows the error and
    // fails the call when the nesting is already at its limit.
    bool mayCallDeeper();

    // A blank context for initChild.
    ScriptContext();

    // Drops an open function definition, or frees the pending label;
    // returns the message that reports it (owned), or null.
    char* dropUnfinished();
    // Feeds lines one by one to executeLine until an end state or an
    // abort; the result of the last line, false after an abort.
    bool feedLines(const StringArray& pieces);

    // False for a function context: the tables are its caller's.
    bool ownsTables;
};

// Calls nest at most this deep (functions, ecall and scall together), far
// within the stack of the thread that runs scripts: a call level takes
// about 1.5 KiB of it in a release build, and the smallest such stack is
// Windows' 1 MiB.
const uint32_t kCallDepthLimit = 200;

// The capture's overflow mark: a value may not reach it. Variables stay
// below the size of an expanded line, as in the options file.
const uint64_t kCaptureOverflow = kExpandedTextLimit;

#endif
