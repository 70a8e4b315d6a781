// ScriptedUserInterface.h -- a user interface for tests: the test queues the
// user's answers beforehand, and every call is recorded with its texts.
#ifndef TARVELKIT_TESTS_SUPPORT_SCRIPTED_USER_INTERFACE_H
#define TARVELKIT_TESTS_SUPPORT_SCRIPTED_USER_INTERFACE_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/UserInterface.h"

class ScriptedUserInterface : public UserInterface
{
public:
    // One call as the interface saw it; texts are empty when not given.
    struct Call
    {
        std::string operation;
        std::string title;
        std::string text;
        // The rows of a list or described choice; a described row's cells
        // are joined by " | ".
        std::vector<std::string> lines;
    };

    // Answers of the choices: an index, or one of these.
    static const long kCancel = -1;
    static const long kBack = -2;

    explicit ScriptedUserInterface(int windowed = 0);
    ~ScriptedUserInterface() override;

    // Queued answers, taken in order. A get operation that finds its queue
    // empty fails the test and cancels (or answers the default).
    void queueAnswer(bool yes);          // getAnswer, getFileChoice's questions, confirmations
    void queueChoice(long index);        // getListChoice, getDescribedChoice, askYesNoAll
    void queueText(const char* text);    // file, directory, string and text inputs; null cancels
    void queueNumber(uint64_t value);    // getNumberInput
    void queueNumberCancel();
    void queueEscape(bool pressed);      // isEscapePressed (false when none is queued)

    const std::vector<Call>& calls() const { return recorded; }
    // The operations called, in order.
    std::vector<std::string> operations() const;
    size_t count(const std::string& operation) const;
    // Texts given to the dialogs of one operation, in order.
    std::vector<std::string> textsOf(const std::string& operation) const;
    int bells() const { return bellCount; }
    // What getScreenArea answers; 80 x 24 from line 1 unless set.
    void setScreenArea(const ZoneEcran& area) { screenArea = area; }
    void clearCalls() { recorded.clear(); }

    // Also writes each call as a line "[ui] operation: title: text" to fd:
    // a forked test sees the calls and the console output in one order.
    void echoTo(int fd) { echoDescriptor = fd; }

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

    // For each file choice opened: whether it was given information lines
    // (the drive list).
    std::vector<bool> fileChoiceInformation;

private:
    void record(const char* operation, const char* title = nullptr, const char* text = nullptr);
    bool takeAnswer(bool defaultAnswer);
    long takeChoice(bool cancelAllowed, bool* cancelled, bool* back);
    bool takeText(std::string* text);

    std::vector<Call> recorded;
    int bellCount = 0;
    ZoneEcran screenArea = ZoneEcran{1, 1, 80, 24};
    int echoDescriptor = -1;

    std::deque<bool> answers;
    std::deque<long> choices;
    std::deque<std::pair<bool, std::string>> texts;   // {given, text}
    std::deque<std::pair<bool, uint64_t>> numbers;    // {given, value}
    std::deque<bool> escapes;

    bool listCancelAllowed = false;
    bool describedOpen = false;
    int questionCount[2] = {0, 0};
    std::string stringInput;
    std::string textQuestion;
};

#endif
