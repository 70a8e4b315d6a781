// ScriptedUserInterface.cpp -- the scripted test interface.
#include "support/ScriptedUserInterface.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include "foundation/Allocation.h"
#include "foundation/RunStops.h"

// Turns a null C string into an empty std::string, so recorded calls never hold null. queueText
// keeps null apart from "" with its own flag.
static std::string textOf(const char* text)
{
    return text != nullptr ? text : "";
}

ScriptedUserInterface::ScriptedUserInterface(int windowed) : UserInterface(windowed) {}

ScriptedUserInterface::~ScriptedUserInterface()
{
    // Clears the global only while it still points here, so a newer interface that replaced this
    // one stays current.
    if (currentUserInterface == this)
        currentUserInterface = nullptr;
}

void ScriptedUserInterface::queueAnswer(bool yes) { answers.push_back(yes); }
void ScriptedUserInterface::queueChoice(long index) { choices.push_back(index); }
void ScriptedUserInterface::queueText(const char* text)
{
    // The flag records whether a text was given. takeText returns it, so a queued null plays a
    // cancel while a queued "" is a given empty answer.
    texts.push_back(std::make_pair(text != nullptr, textOf(text)));
}
void ScriptedUserInterface::queueNumber(uint64_t value) { numbers.push_back(std::make_pair(true, value)); }
// getNumberInput turns this {false, 0} entry into *cancelled = true and a returned 0.
void ScriptedUserInterface::queueNumberCancel() { numbers.push_back(std::make_pair(false, (uint64_t)0)); }
void ScriptedUserInterface::queueEscape(bool pressed) { escapes.push_back(pressed); }

std::vector<std::string> ScriptedUserInterface::operations() const
{
    std::vector<std::string> names;
    for (const Call& call : recorded)
        names.push_back(call.operation);
    return names;
}

size_t ScriptedUserInterface::count(const std::string& operation) const
{
    size_t n = 0;
    // Each matching call adds the bool as 0 or 1; three recorded getAnswer calls give 3.
    for (const Call& call : recorded)
        n += call.operation == operation;
    return n;
}

std::vector<std::string> ScriptedUserInterface::textsOf(const std::string& operation) const
{
    std::vector<std::string> found;
    // Collects the text field, not the title; a call made with a null text contributes "".
    for (const Call& call : recorded)
        if (call.operation == operation)
            found.push_back(call.text);
    return found;
}

void ScriptedUserInterface::record(const char* operation, const char* title, const char* text)
{
    // The call is stored before any echo, so calls() is complete with or without echoing. The
    // lines field starts empty; the two choice openers fill it through recorded.back() right after
    // this.
    recorded.push_back(Call{operation, textOf(title), textOf(text), {}});
    // The default of -1 means no echo.
    if (echoDescriptor < 0)
        return;
    // For example, record("openQuestion", "Disk", "Erase?") writes "[ui] openQuestion: Disk:
    // Erase?\n". A null title or text drops its part, while an empty non-null one still adds ": ".
    std::string line = std::string("[ui] ") + operation;
    if (title != nullptr)
        line += std::string(": ") + title;
    if (text != nullptr)
        line += std::string(": ") + text;
    line += "\n";
    // The whole line goes out in a single write call, and its result is discarded.
    ssize_t written = write(echoDescriptor, line.data(), line.size());
    (void)written;
}

bool ScriptedUserInterface::takeAnswer(bool defaultAnswer)
{
    // ADD_FAILURE marks the test failed but lets it run on, so the code under test gets the
    // caller's default and proceeds.
    if (answers.empty()) {
        ADD_FAILURE() << "no answer queued for a question";
        return defaultAnswer;
    }
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// A cancel that the dialog does not allow is passed over, as a user's
// Escape would be.
long ScriptedUserInterface::takeChoice(bool cancelAllowed, bool* cancelled, bool* back)
{
    // Reset first, so only the cancel paths below leave it true.
    if (cancelled != nullptr)
        *cancelled = false;
    // Values that are not honoured are dropped, and the next one is read: kBack without a back
    // pointer, kCancel where cancel is not allowed, and any other negative. For example, queue
    // {kCancel, 2} with cancel not allowed returns 2.
    for (;;) {
        // An empty queue fails the test and reports a cancel as -1.
        if (choices.empty()) {
            ADD_FAILURE() << "no choice queued";
            if (cancelled != nullptr)
                *cancelled = true;
            return -1;
        }
        long choice = choices.front();
        choices.pop_front();
        // A non-negative value is returned as the index without checking it against the rows
        // shown.
        if (choice >= 0)
            return choice;
        // *back is only ever set to true here, never reset to false.
        if (choice == kBack && back != nullptr) {
            *back = true;
            return -1;
        }
        if (choice == kCancel && cancelAllowed) {
            // A caller that passes no cancelled pointer gets the run stopped with status 2.
            if (cancelled == nullptr)
                stopWithStatus(2);
            *cancelled = true;
            return -1;
        }
    }
}

bool ScriptedUserInterface::takeText(std::string* text)
{
    // An empty queue leaves *text untouched and reports a cancel.
    if (texts.empty()) {
        ADD_FAILURE() << "no text queued";
        return false;
    }
    // For a queued null, *text becomes "" and false is returned.
    bool given = texts.front().first;
    *text = texts.front().second;
    texts.pop_front();
    return given;
}

ZoneEcran ScriptedUserInterface::getScreenArea()
{
    record("getScreenArea");
    return screenArea;
}

void ScriptedUserInterface::openListChoice(const char* title, const char* text, const StringArray& lines,
                                           bool cancelAllowed, bool backAllowed, const char* helpText)
{
    record("openListChoice", title, text);
    // The rows are stored in the Call just recorded.
    for (size_t i = 0; i < lines.getSize(); ++i)
        recorded.back().lines.push_back(lines[i]);
    // Remembered for getListChoice. backAllowed is not used: back is honoured whenever
    // getListChoice receives a back pointer.
    listCancelAllowed = cancelAllowed;
    // Each open pushes a help context and its close pops it, so opens and closes must pair.
    pushHelpContext(helpText);
}

long ScriptedUserInterface::getListChoice(bool* cancelled, bool* back)
{
    record("getListChoice");
    return takeChoice(listCancelAllowed, cancelled, back);
}

void ScriptedUserInterface::closeListChoice()
{
    record("closeListChoice");
    listCancelAllowed = false;
    popHelpContext();
}

void ScriptedUserInterface::openDescribedChoice(const char* title, const char* text,
                                                const BasicArray<unsigned int, unsigned int const>&,
                                                const StringArray&,
                                                const BasicArray<StringArray*, StringArray* const>& rows,
                                                bool backAllowed, const char* helpText)
{
    record("openDescribedChoice", title, text);
    for (size_t i = 0; i < rows.getSize(); ++i) {
        std::string row;
        for (size_t j = 0; j < rows[i]->getSize(); ++j)
            row += (j > 0 ? " | " : "") + std::string((*rows[i])[j]);
        recorded.back().lines.push_back(row);
    }
    describedOpen = true;
    pushHelpContext(helpText);
}

long ScriptedUserInterface::getDescribedChoice(bool* cancelled, bool* back)
{
    record("getDescribedChoice");
    // Described choices always accept kCancel.
    return takeChoice(true, cancelled, back);
}

void ScriptedUserInterface::closeDescribedChoice()
{
    record("closeDescribedChoice");
    describedOpen = false;
    popHelpContext();
}

void ScriptedUserInterface::openErrorMessage(const char* text) { record("openErrorMessage", nullptr, text); }
void ScriptedUserInterface::waitErrorMessage() { record("waitErrorMessage"); }
void ScriptedUserInterface::closeErrorMessage() { record("closeErrorMessage"); }

void ScriptedUserInterface::openQuestion(const char* title, const char* text, const char* helpText)
{
    record("openQuestion", title, text);
    pushHelpContext(helpText);
}

bool ScriptedUserInterface::getAnswer(bool defaultAnswer)
{
    record("getAnswer");
    // Takes from the same answer queue as confirmations and file-choice questions, so tests must
    // queue these answers in the order they are asked.
    return takeAnswer(defaultAnswer);
}

void ScriptedUserInterface::closeQuestion()
{
    record("closeQuestion");
    popHelpContext();
}

void ScriptedUserInterface::openInformation(const char* title, const char* text, bool wait, const char* helpText)
{
    // The wait flag changes the recorded operation name, so a test can tell the two kinds apart.
    record(wait ? "openInformation(wait)" : "openInformation", title, text);
    pushHelpContext(helpText);
}

void ScriptedUserInterface::waitInformation() { record("waitInformation"); }

void ScriptedUserInterface::closeInformation()
{
    record("closeInformation");
    popHelpContext();
}

int ScriptedUserInterface::openFileChoice(const char* title, IO_Driver* driver, const StringArray* lines,
                                          const char* informationText, const char*, const char* initialName,
                                          int questions, const char* const*, bool* const*,
                                          const char* const*, MountCallback mount, MakeDirectoryCallback,
                                          ViewFileCallback, const char* helpText)
{
    // The initial name is recorded in the text field.
    record("openFileChoice", title, initialName);
    // Gets one entry per opened file choice, whether or not it is ever closed.
    fileChoiceInformation.push_back(lines != nullptr);
    int level = enterFileChoiceLevel(driver);
    // questionCount has two slots, indexed by level minus one, and getFileChoice reads the slot
    // for the current level.
    questionCount[level - 1] = questions;
    pushHelpContext(helpText);
    // Each true answer from askQuestion mounts once, and the first false one ends the loop. Queued
    // answers {true, true, false} mount twice.
    if (mount != nullptr)
        while (askQuestion(nullptr, "Do you want to mount a partition ?", nullptr, false))
            mount();
    return level;
}

char* ScriptedUserInterface::getFileChoice(bool* answersOut, bool stopWhenCancelled, const char* confirmationText)
{
    record("getFileChoice", nullptr, confirmationText);
    // Outside any file-choice level there are no questions to answer.
    int questions = getFileChoiceLevel() > 0 ? questionCount[getFileChoiceLevel() - 1] : 0;
    for (;;) {
        std::string name;
        if (takeText(&name)) {
            // One answer is taken per question, in order, and only when the caller gives an array.
            // Each missing answer fails the test and gives false.
            for (int i = 0; answersOut != nullptr && i < questions; ++i)
                answersOut[i] = takeAnswer(false);
            return duplicateString(name.c_str());
        }
        // A cancel with a confirmation text asks for confirmation, and a declined one returns to
        // the dialog for the next queued text. Texts {null, "a.img"} with answers {false} return
        // "a.img".
        if (confirmationText != nullptr && !askQuestion("Confirmation", confirmationText, nullptr, false))
            continue;
        // Reached on a confirmed cancel or when there is no confirmation text.
        if (stopWhenCancelled)
            stopWithStatus(2);
        return nullptr;
    }
}

void ScriptedUserInterface::closeFileChoice()
{
    record("closeFileChoice");
    popHelpContext();
    leaveFileChoiceLevel();
}

void ScriptedUserInterface::showMountResult(const char* mountPath, const char* informationLine, bool, bool, bool)
{
    record("showMountResult", mountPath, informationLine);
}

bool ScriptedUserInterface::openDirectoryChoice(const char* title, const char* text, IO_Driver*,
                                                const char*, const char* helpText)
{
    record("openDirectoryChoice", title, text);
    pushHelpContext(helpText);
    // The directory dialog always opens.
    return true;
}

char* ScriptedUserInterface::getDirectoryChoice(bool stopWhenCancelled)
{
    record("getDirectoryChoice");
    std::string path;
    // A queued text becomes a fresh copy from duplicateString; a null or missing text is a cancel.
    if (takeText(&path))
        return duplicateString(path.c_str());
    if (stopWhenCancelled)
        stopWithStatus(2);
    return nullptr;
}

void ScriptedUserInterface::closeDirectoryChoice()
{
    record("closeDirectoryChoice");
    popHelpContext();
}

void ScriptedUserInterface::openNumberInput(const char* title, const char* text, uint64_t, uint64_t,
                                            const uint64_t*, const StringArray*, const StringArray*,
                                            const char* helpText)
{
    record("openNumberInput", title, text);
    pushHelpContext(helpText);
}

uint64_t ScriptedUserInterface::getNumberInput(bool* cancelled)
{
    record("getNumberInput");
    bool given = false;
    uint64_t value = 0;
    // An empty queue fails the test and acts as a cancel with value 0. The minimum and maximum
    // given at open are not checked.
    if (numbers.empty()) {
        ADD_FAILURE() << "no number queued";
    } else {
        given = numbers.front().first;
        value = numbers.front().second;
        numbers.pop_front();
    }
    if (cancelled != nullptr)
        *cancelled = !given;
    return value;
}

void ScriptedUserInterface::closeNumberInput()
{
    record("closeNumberInput");
    popHelpContext();
}

void ScriptedUserInterface::openStringInput(const char* title, const char* text, const char* helpText)
{
    record("openStringInput", title, text);
    pushHelpContext(helpText);
}

const char* ScriptedUserInterface::getStringInput(bool stopWhenCancelled)
{
    record("getStringInput");
    // The text is held in a member, so the returned pointer stays valid until the next
    // getStringInput.
    if (takeText(&stringInput))
        return stringInput.c_str();
    if (stopWhenCancelled)
        stopWithStatus(2);
    return nullptr;
}

void ScriptedUserInterface::closeStringInput()
{
    record("closeStringInput");
    popHelpContext();
}

void ScriptedUserInterface::openTextInput(const char* title, const char* text, const char* question,
                                          bool, const char* helpText)
{
    record("openTextInput", title, text);
    // Kept for getTextInput and cleared again by closeTextInput.
    textQuestion = textOf(question);
    pushHelpContext(helpText);
}

char* ScriptedUserInterface::getTextInput(bool stopWhenCancelled, bool* answer)
{
    record("getTextInput");
    std::string text;
    if (!takeText(&text)) {
        if (stopWhenCancelled)
            stopWithStatus(2);
        return nullptr;
    }
    if (answer != nullptr)
        *answer = !textQuestion.empty() && askQuestion(nullptr, textQuestion.c_str(), nullptr, true);
    return duplicateString(text.c_str());
}

void ScriptedUserInterface::closeTextInput()
{
    record("closeTextInput");
    textQuestion.clear();
    popHelpContext();
}

bool ScriptedUserInterface::showText(const char* title, const char* text, bool, bool)
{
    record("showText", title, text);
    // Always reports that the text was not left early.
    return false;
}

void ScriptedUserInterface::showHelp(const char* helpText) { record("showHelp", nullptr, helpText); }

void ScriptedUserInterface::openProgress(const char* title, Flux*, Flux*, bool)
{
    record("openProgress", title);
}

void ScriptedUserInterface::updateProgress() { record("updateProgress"); }
void ScriptedUserInterface::addProgressLine(const char* text) { record("addProgressLine", nullptr, text); }
void ScriptedUserInterface::restartProgress(bool) { record("restartProgress"); }
void ScriptedUserInterface::closeProgress(bool) { record("closeProgress"); }
void ScriptedUserInterface::pauseProgressTimer() { record("pauseProgressTimer"); }
void ScriptedUserInterface::resumeProgressTimer() { record("resumeProgressTimer"); }

void ScriptedUserInterface::openDriverInformation(const char* text, const StringArray&)
{
    record("openDriverInformation", nullptr, text);
}

bool ScriptedUserInterface::getStopSimulating()
{
    record("getStopSimulating");
    // Uses the answer queue, defaulting to false when it is empty.
    return takeAnswer(false);
}

void ScriptedUserInterface::closeDriverInformation() { record("closeDriverInformation"); }

bool ScriptedUserInterface::isEscapePressed()
{
    record("isEscapePressed");
    // Unlike the other queues, an empty escape queue answers false without failing the test.
    if (escapes.empty())
        return false;
    bool pressed = escapes.front();
    escapes.pop_front();
    return pressed;
}

void ScriptedUserInterface::openFileReport(bool copy, bool, bool)
{
    record(copy ? "openFileReport(copy)" : "openFileReport(remove)");
}

void ScriptedUserInterface::reportFile(const char* source, const char* destination)
{
    record("reportFile", source, destination);
}

void ScriptedUserInterface::startFileProgress(uint64_t) { record("startFileProgress"); }
void ScriptedUserInterface::updateFileProgress(uint64_t) { record("updateFileProgress"); }
void ScriptedUserInterface::addFilesToDo(size_t) { record("addFilesToDo"); }
void ScriptedUserInterface::addDirectoryToDo() { record("addDirectoryToDo"); }
void ScriptedUserInterface::addFileDone() { record("addFileDone"); }
void ScriptedUserInterface::addDirectoryDone() { record("addDirectoryDone"); }

bool ScriptedUserInterface::addReportLine(const char* text)
{
    record("addReportLine", nullptr, text);
    return false;
}

void ScriptedUserInterface::closeFileReport(bool completed)
{
    record(completed ? "closeFileReport(completed)" : "closeFileReport(stopped)");
}

int ScriptedUserInterface::askYesNoAll(const char* text)
{
    record("askYesNoAll", nullptr, text);
    bool cancelled = false;
    long choice = takeChoice(true, &cancelled, nullptr);
    // A cancel, and any choice above 4, both give 4. For example, 2 returns 2 and 7 returns 4.
    // kBack is dropped because no back pointer is passed, and an empty queue fails the test and
    // returns 4.
    return cancelled || choice > 4 ? 4 : (int)choice;
}

void ScriptedUserInterface::setDisplaySize(const char* columns, const char* lines)
{
    record("setDisplaySize", columns, lines);
}

int ScriptedUserInterface::explore(ScriptContext*)
{
    record("explore");
    return 0;
}

void ScriptedUserInterface::ringBell()
{
    // The bell is counted separately so bells() needs no scan of the calls.
    ++bellCount;
    record("ringBell");
}
