// ConsoleUserInterface.h -- the line-mode interface: every dialog as plain
// lines on the console, answered with keys read one at a time from a raw,
// non-blocking terminal or from the console's key records.
#ifndef TARVELKIT_PROGRAM_CONSOLE_CONSOLE_USER_INTERFACE_H
#define TARVELKIT_PROGRAM_CONSOLE_CONSOLE_USER_INTERFACE_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/DeleteArray.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "host/ConsoleKeyMode.h"

class IO_Dir;

class ConsoleUserInterface : public UserInterface
{
public:
    // Puts the console in its key mode (enterConsoleKeyMode), prints the
    // banner and registers restoreTerminal on the exit-function stack.
    ConsoleUserInterface();
    ~ConsoleUserInterface() override;

    ZoneEcran getScreenArea() override;

    void openListChoice(const char* title, const char* text, const StringArray& lines,
                        bool cancelAllowed, bool backAllowed, const char* helpText) override;
    long getListChoice(bool* cancelled, bool* back) override;
    void closeListChoice() override;

    void openDescribedChoice(const char* title, const char* text,
                             const BasicArray<unsigned int, unsigned int const>& columnWidths,
                             const StringArray& columnTitles,
                             const BasicArray<StringArray*, StringArray* const>& rows,
                             bool backAllowed, const char* helpText) override;
    long getDescribedChoice(bool* cancelled, bool* back) override;
    void closeDescribedChoice() override;

    void openErrorMessage(const char* text) override;
    void waitErrorMessage() override;
    void closeErrorMessage() override;

    void openQuestion(const char* title, const char* text, const char* helpText) override;
    bool getAnswer(bool defaultAnswer) override;
    void closeQuestion() override;

    void openInformation(const char* title, const char* text, bool wait, const char* helpText) override;
    void waitInformation() override;
    void closeInformation() override;

    int openFileChoice(const char* title, IO_Driver* driver, const StringArray* roots,
                       const char* informationText, const char* rootsText, const char* initialName,
                       int questionCount, const char* const* questionTexts, bool* const* optionStates,
                       const char* const* questionHelpTexts, MountCallback mount,
                       MakeDirectoryCallback makeDirectory, ViewFileCallback viewFile,
                       const char* helpText) override;
    char* getFileChoice(bool* answers, bool stopWhenCancelled, const char* confirmationText) override;
    void closeFileChoice() override;

    void showMountResult(const char* mountPath, const char* informationLine, bool writable,
                         bool mayChangeSizes, bool mayCreateFiles) override;

    bool openDirectoryChoice(const char* title, const char* text, IO_Driver* driver,
                             const char* initialPath, const char* helpText) override;
    char* getDirectoryChoice(bool stopWhenCancelled) override;
    void closeDirectoryChoice() override;

    void openNumberInput(const char* title, const char* text, uint64_t minimum, uint64_t maximum,
                         const uint64_t* defaultValue, const StringArray* exampleLines,
                         const StringArray* exampleValues, const char* helpText) override;
    uint64_t getNumberInput(bool* cancelled) override;
    void closeNumberInput() override;

    void openStringInput(const char* title, const char* text, const char* helpText) override;
    const char* getStringInput(bool stopWhenCancelled) override;
    void closeStringInput() override;

    void openTextInput(const char* title, const char* text, const char* question,
                       bool fullScreenFlag, const char* helpText) override;
    char* getTextInput(bool stopWhenCancelled, bool* answer) override;
    void closeTextInput() override;

    bool showText(const char* title, const char* text, bool paged, bool escapeAllowed) override;
    void showHelp(const char* helpText) override;

    void openProgress(const char* title, Flux* source, Flux* destination, bool measureSource) override;
    void updateProgress() override;
    void addProgressLine(const char* text) override;
    void restartProgress(bool source) override;
    void closeProgress(bool waitForUser) override;
    void pauseProgressTimer() override;
    void resumeProgressTimer() override;

    void openDriverInformation(const char* text, const StringArray& files) override;
    bool getStopSimulating() override;
    void closeDriverInformation() override;

    bool isEscapePressed() override;

    void openFileReport(bool copy, bool verbose, bool paged) override;
    void reportFile(const char* source, const char* destination) override;
    void startFileProgress(uint64_t size) override;
    void updateFileProgress(uint64_t bytes) override;
    void addFilesToDo(size_t count) override;
    void addDirectoryToDo() override;
    void addFileDone() override;
    void addDirectoryDone() override;
    bool addReportLine(const char* text) override;
    void closeFileReport(bool completed) override;

    int askYesNoAll(const char* text) override;

    void setDisplaySize(const char* columns, const char* lines) override;

    int explore(ScriptContext* context) override;

    void ringBell() override;
    bool hasInputEnded() const override;

    // Terminal and keys. The terminal state and the pending key belong to
    // the process, not to one interface.

    // Exit function: a newline, then the file-status flags and the terminal
    // attributes of standard input as they were before the interface.
    static void restoreTerminal();
    // Reads what is there without waiting; a complete key becomes pending.
    static void pollKey();
    // The next key, waited for by polling; kKeyNone once input has ended for
    // good and no key is left.
    static int waitKey();
    static bool keyAvailable();

    // The line editor. Returns the typed line (owned), or null on Escape
    // when stopOnEscape is false (with it, Escape ends the run with status 2).
    // defaultText and initialText may be null; history (may be null) is
    // walked with Ctrl-P and Ctrl-N. Once input has ended, the first read
    // takes an Escape and any later one ends the run with status 2, so that
    // a prompt asked again and again cannot run for ever.
    char* readLine(const char* defaultText, const char* initialText, const StringArray* history,
                   bool stopOnEscape);
    // Waits for Return (or the end of input); F1 shows the current help
    // when helpAllowed; Escape, when escapeAllowed, sets *cancelled or,
    // without it, ends the run with status 2.
    void waitForReturn(bool helpAllowed, bool escapeAllowed, bool* cancelled);

    // Printing helpers.

    // Each line of text after indent blanks, cut at width (0: no limit).
    static void printWrapped(const char* text, int width, int indent);
    // Prints text wrapped at the screen width, counting lines in *lineCount
    // and pausing at each screenful when pause is set. Returns true when
    // the user stopped it with Escape (only offered with escapeAllowed).
    bool printPaged(const char* text, int* lineCount, bool pause, bool escapeAllowed);
    bool countPagedLine(int* lineCount, bool pause, bool escapeAllowed);
    void printNumberedList(bool numbered, bool backAllowed, const StringArray& list);
    void printTable(bool numbered, bool backAllowed, const StringArray& header,
                    const DeleteArray<StringArray>& rows);
    // One row of the table as printed (owned): the number area, then the
    // cells padded to widths, " | " between cells of a line, and a new line
    // before each column that lineStarts marks.
    static char* formatTableRow(const char* numberArea, bool numbered, const StringArray& cells,
                                const BasicArray<size_t, size_t const>& widths,
                                const BasicArray<bool, bool const>& lineStarts);
    static void printLabelledLines(const char* label, const char* text);

    // Dialog nesting over the progress line.
    void beginDialog();
    void endDialog();
    void resumeProgressLine();

    // Prints the dots from the current count up to target (at most 200)
    // while the progress line is active.
    void advanceProgress(unsigned target);
    unsigned getDotCount() const { return dotCount; }

    // Lists the directory or pattern that input names, when it names one;
    // returns whether it did (also when it only said why it could not).
    bool listDirectory(const char* input, bool files, IO_Driver* driver);

    // Adds a line to an exploration history, dropping the oldest past 100.
    static void rememberLine(StringArray& history, const char* line);

private:
    // One nesting level of file choices.
    struct T_FileLevel
    {
        IO_Driver* driver;
        StringArray mountNames;
        int optionCount;
        StringArray optionNames;
        StringArray optionHelps;
        char* initialName;
    };

    void printTitle(const char* title);
    void printQuestionPrompt(bool withHelp);
    long readChoice(size_t count, bool cancelAllowed, bool* cancelled, bool* back, bool stopOnEscape);
    void endOfInputRead();
    void printDots(unsigned from, unsigned to);
    void printStreamLabel(bool source);
    void clearFileLevel(T_FileLevel& level);

    // The absolute form of a typed name (owned), or null when it has none.
    static char* absolutePath(IO_Driver* driver, const char* input);
    // Prints the entries of an open directory that match pattern; returns
    // how many it printed.
    size_t printMatchingEntries(IO_Dir* directory, const char* pattern, bool directoriesOnly,
                                bool ignoreCase);

    // List choice.
    StringArray listLines;
    bool listOpen;
    bool listCancelAllowed;
    bool listBackAllowed;
    bool listNumbered;

    // Described choice.
    bool tableOpen;
    StringArray tableHeader;
    DeleteArray<StringArray> tableRows;

    // Texts of the open question, input prompt and follow-up question; the
    // wait flag of an open information.
    char* questionText;
    char* inputPrompt;
    char* followUpQuestion;
    char* stringAnswer;
    bool informationWait;

    // Number input.
    uint64_t numberMinimum;
    uint64_t numberMaximum;
    char* numberDefault;

    // File choices (two levels) and the directory choice.
    T_FileLevel fileLevels[2];
    IO_Driver* directoryDriver;
    char* directoryInitialPath;

    // Progress line.
    Flux* progressSource;
    Flux* progressDestination;
    bool followSource;
    unsigned dotCount;
    bool progressActive;
    bool progressSuspended;
    int dialogDepth;

    // Driver information.
    StringArray driverFiles;

    // File report.
    bool reportVerbose;
    bool reportPaging;
    bool reportCopy;
    uint64_t filesToDo;
    uint64_t filesDone;
    uint64_t directoriesToDo;
    uint64_t directoriesDone;
    int reportLineCount;
    uint64_t reportLines;
};

#endif
