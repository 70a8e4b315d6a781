// UserInterface.h -- the one abstract interface through which every module
// talks to the user; the line-mode and full-screen interfaces implement it.
#ifndef TARVELKIT_FOUNDATION_USER_INTERFACE_H
#define TARVELKIT_FOUNDATION_USER_INTERFACE_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"

class Flux;
class IO_Driver;
class ScriptContext;

// The screen rectangle, 1-based and inclusive. {1, 1, 0, 0} means that no
// rectangle is given: an object built with it sizes itself.
struct ZoneEcran
{
    int x1;
    int y1;
    int x2;
    int y2;

    // This zone becomes zone moved by the 1-based origin point.
    void offsetBy(int originColumn, int originLine, const ZoneEcran& zone);
    void setFromPositionAndSize(int column, int line, int width, int height);
    void setWidth(int width) { x2 = x1 + width - 1; }
    void setHeight(int height) { y2 = y1 + height - 1; }
    bool contains(int column, int line) const
    {
        return x1 <= column && column <= x2 && y1 <= line && line <= y2;
    }
    bool operator==(const ZoneEcran& other) const
    {
        return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2;
    }
    bool operator!=(const ZoneEcran& other) const { return !(*this == other); }
};

// Call-backs a file choice may offer: mount a partition; create a directory
// (returns an owned path or null); show a file's text.
typedef void (*MountCallback)();
typedef char* (*MakeDirectoryCallback)(IO_Driver* driver, const char* directory);
typedef void (*ViewFileCallback)(const char* path);

// Dialogs follow three steps: open... with the texts (which stay the
// caller's; the interface copies what it keeps), wait.../get..., close....
// Between open and close no other dialog of the same kind opens, except file
// choices, which nest two deep. Help texts (null: none) are pushed as help
// context while their dialog is open. Texts are 8-bit and NUL-terminated; a
// title may be null. Results are the interface's unless called owned.
class UserInterface
{
public:
    // windowed: 1 for the full-screen interface, 0 for the line mode.
    explicit UserInterface(int windowed);
    virtual ~UserInterface();

    // Called once after the options are read; clearMountOffer stops file
    // choices from offering to mount a partition first.
    void setRunSettings(bool beepOption, bool clearMountOffer, int quitMode);

    // The three steps of the most common dialogs in one call.
    void showErrorDialog(const char* text);
    bool askQuestion(const char* title, const char* text, const char* helpText, bool defaultAnswer);
    void showInformationDialog(const char* title, const char* text, bool wait, const char* helpText);

    // Rings the bell; while the spacing flag is set, first waits until a
    // second has passed since the last beep. Clears the spacing flag.
    void beep();

    // The help-context stack. A null text pushes a level without help.
    void pushHelpContext(const char* helpText);
    void popHelpContext();
    // The help text of the top level, or null; valid until it is popped.
    const char* currentHelpContext() const;

    // Quit mode: 0 unattended (stops are printed after the interface is
    // closed, progress windows close without waiting), 1 progress windows
    // wait for the user, 2 they wait only after a failure.
    int getQuitMode() const { return quitMode; }
    bool getBeepOption() const { return beepOption; }
    bool getMountOffer() const { return mountOffer; }
    int isWindowed() const { return windowed; }
    // Makes the next beep wait for the rest of the second after the last one.
    void setBeepSpacing(bool spacing) { beepSpacing = spacing; }

    // File-choice levels, for the implementations: a file choice takes a
    // level when it opens (a third nested one stops the program) and gives
    // it back when it closes. Returns the new level, 1 or 2.
    int enterFileChoiceLevel(IO_Driver* driver);
    void leaveFileChoiceLevel();
    int getFileChoiceLevel() const { return fileChoiceLevel; }
    // The driver of the innermost open file choice (null: the host and the
    // mounted filesystems, or no file choice open).
    IO_Driver* getFileChoiceDriver() const;

    virtual ZoneEcran getScreenArea() = 0;

    // Choice of one line of a list. Cancelling is possible only when
    // cancelAllowed; then, without a cancelled pointer, it ends the run with
    // status 2. getListChoice returns the index or -1 (cancelled, back, or an
    // empty list after Return).
    virtual void openListChoice(const char* title, const char* text, const StringArray& lines,
                                bool cancelAllowed, bool backAllowed, const char* helpText) = 0;
    virtual long getListChoice(bool* cancelled, bool* back) = 0;
    virtual void closeListChoice() = 0;

    // Choice of one row of a table: one text list per row, one text per
    // column, under the column titles and widths.
    virtual void openDescribedChoice(const char* title, const char* text,
                                     const BasicArray<unsigned int, unsigned int const>& columnWidths,
                                     const StringArray& columnTitles,
                                     const BasicArray<StringArray*, StringArray* const>& rows,
                                     bool backAllowed, const char* helpText) = 0;
    virtual long getDescribedChoice(bool* cancelled, bool* back) = 0;
    virtual void closeDescribedChoice() = 0;

    virtual void openErrorMessage(const char* text) = 0;
    virtual void waitErrorMessage() = 0;
    virtual void closeErrorMessage() = 0;

    virtual void openQuestion(const char* title, const char* text, const char* helpText) = 0;
    virtual bool getAnswer(bool defaultAnswer) = 0;
    virtual void closeQuestion() = 0;

    // waitInformation waits for the user only when wait was set.
    virtual void openInformation(const char* title, const char* text, bool wait, const char* helpText) = 0;
    virtual void waitInformation() = 0;
    virtual void closeInformation() = 0;

    // Choice of a file on driver (null: the host and the mounted
    // filesystems). With a mount call-back the user is first offered to
    // mount partitions; callers give one only while getMountOffer(). The
    // questions are asked once a file is chosen; their answers go to
    // getFileChoice's array. optionStates and viewFile may be null (the line
    // mode reads neither). Returns the new level.
    virtual int openFileChoice(const char* title, IO_Driver* driver, const StringArray* roots,
                               const char* informationText, const char* rootsText,
                               const char* initialName, int questionCount,
                               const char* const* questionTexts, bool* const* optionStates,
                               const char* const* questionHelpTexts, MountCallback mount,
                               MakeDirectoryCallback makeDirectory, ViewFileCallback viewFile,
                               const char* helpText) = 0;
    // Returns an owned absolute path, or null when cancelled; with
    // stopWhenCancelled a cancel (confirmed by confirmationText when given)
    // ends the run with status 2.
    virtual char* getFileChoice(bool* answers, bool stopWhenCancelled, const char* confirmationText) = 0;
    virtual void closeFileChoice() = 0;

    // Reports a new mount and adds its path to the roots of the open file
    // choice; informationLine goes to its information list.
    virtual void showMountResult(const char* mountPath, const char* informationLine, bool writable,
                                 bool mayChangeSizes, bool mayCreateFiles) = 0;

    // Returns false when the initial path could not be shown.
    virtual bool openDirectoryChoice(const char* title, const char* text, IO_Driver* driver,
                                     const char* initialPath, const char* helpText) = 0;
    // Owned path, or null when cancelled (with stopWhenCancelled the run
    // ends with status 2 instead).
    virtual char* getDirectoryChoice(bool stopWhenCancelled) = 0;
    virtual void closeDirectoryChoice() = 0;

    // An unsigned number from minimum to maximum. defaultValue may be null;
    // then the first example value is the default.
    virtual void openNumberInput(const char* title, const char* text, uint64_t minimum, uint64_t maximum,
                                 const uint64_t* defaultValue, const StringArray* exampleLines,
                                 const StringArray* exampleValues, const char* helpText) = 0;
    virtual uint64_t getNumberInput(bool* cancelled) = 0;
    virtual void closeNumberInput() = 0;

    // One non-empty line; the result is valid until closeStringInput.
    virtual void openStringInput(const char* title, const char* text, const char* helpText) = 0;
    virtual const char* getStringInput(bool stopWhenCancelled) = 0;
    virtual void closeStringInput() = 0;

    // Several lines; question (may be null) is asked once the text is in.
    virtual void openTextInput(const char* title, const char* text, const char* question,
                               bool fullScreenFlag, const char* helpText) = 0;
    // Owned text, each line ended by a line feed, or null when cancelled.
    virtual char* getTextInput(bool stopWhenCancelled, bool* answer) = 0;
    virtual void closeTextInput() = 0;

    // Returns true when the user stopped the display with Escape.
    virtual bool showText(const char* title, const char* text, bool paged, bool escapeAllowed) = 0;
    virtual void showHelp(const char* helpText) = 0;

    // Progress of a copy, measured on the source (true) or the destination.
    virtual void openProgress(const char* title, Flux* source, Flux* destination, bool measureSource) = 0;
    virtual void updateProgress() = 0;
    virtual void addProgressLine(const char* text) = 0;
    virtual void restartProgress(bool source) = 0;
    virtual void closeProgress(bool waitForUser) = 0;
    virtual void pauseProgressTimer() = 0;
    virtual void resumeProgressTimer() = 0;

    virtual void openDriverInformation(const char* text, const StringArray& files) = 0;
    virtual bool getStopSimulating() = 0;
    virtual void closeDriverInformation() = 0;

    // Polls the keyboard without waiting.
    virtual bool isEscapePressed() = 0;

    // Report of a file copy (copy true) or removal.
    virtual void openFileReport(bool copy, bool verbose, bool paged) = 0;
    virtual void reportFile(const char* source, const char* destination) = 0;
    virtual void startFileProgress(uint64_t size) = 0;
    virtual void updateFileProgress(uint64_t bytes) = 0;
    virtual void addFilesToDo(size_t count) = 0;
    virtual void addDirectoryToDo() = 0;
    virtual void addFileDone() = 0;
    virtual void addDirectoryDone() = 0;
    // Returns true when the user stopped the report.
    virtual bool addReportLine(const char* text) = 0;
    virtual void closeFileReport(bool completed) = 0;

    // 0 yes, 1 no, 2 all, 3 none, 4 cancel.
    virtual int askYesNoAll(const char* text) = 0;

    // Decimal texts; either may be null.
    virtual void setDisplaySize(const char* columns, const char* lines) = 0;

    // The interactive exploration of the context's driver; the result of
    // the last command.
    virtual int explore(ScriptContext* context) = 0;

    virtual void ringBell() = 0;

    // True once a read met the end of input: no one is there to answer a
    // dialog any more.
    virtual bool hasInputEnded() const { return false; }

protected:
    // Help-context stack: one flag per level (true when it has a text) and
    // copies of the texts of the levels that have one.
    BasicArray<bool, bool const> helpLevels;
    StringArray helpTexts;

    bool beepSpacing;
    uint64_t lastBeepMilliseconds;
    int windowed;
    bool mountOffer;
    bool beepOption;
    int quitMode;

    // Open file-choice levels (0 to 2) and the driver of each.
    int fileChoiceLevel;
    IO_Driver* fileChoiceDriver[2];
};

// The interface of the run; null before it is made and after it is closed.
extern UserInterface* currentUserInterface;

#endif
