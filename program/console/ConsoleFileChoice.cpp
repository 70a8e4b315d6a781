// ConsoleFileChoice.cpp -- file and directory choices of the line-mode
// interface: a typed name, a directory or a pattern listed on request, the
// offer to mount partitions and the option questions of the chosen file.
#include "program/console/ConsoleUserInterface.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/RunStops.h"
#include "program/base/ProgramMessages.h"

// Resets a level so it can serve another choice; only the driver pointer is dropped, while the
// initial name is freed and set to null so a second clear frees nothing twice.
void ConsoleUserInterface::clearFileLevel(T_FileLevel& level)
{
    level.driver = nullptr;
    level.mountNames.removeAll();
    level.optionCount = 0;
    level.optionNames.removeAll();
    level.optionHelps.removeAll();
    free(level.initialName);
    level.initialName = nullptr;
}

// The make-directory and view call-backs and the option states are the
// full-screen form's; the line mode reads none of them.
int ConsoleUserInterface::openFileChoice(const char* title, IO_Driver* driver, const StringArray* roots,
                                         const char* informationText, const char* rootsText,
                                         const char* initialName, int questionCount,
                                         const char* const* questionTexts, bool* const*,
                                         const char* const* questionHelpTexts, MountCallback mount,
                                         MakeDirectoryCallback, ViewFileCallback, const char* helpText)
{
    // These are paired with popHelpContext and endDialog in closeFileChoice, so every open needs
    // its close.
    beginDialog();
    pushHelpContext(helpText);
    // A third nested choice stops the program here.
    int levelNumber = enterFileChoiceLevel(driver);
    // Levels are numbered from 1, and 0 means no open choice, hence the minus one.
    T_FileLevel& level = fileLevels[levelNumber - 1];
    // A level may still hold names and options from an earlier choice at the same depth.
    clearFileLevel(level);
    level.driver = driver;

    bool namesGiven = false;
    // Only the outermost level shows information and roots, asks options and offers mounting;
    // nested levels drop the mount call-back.
    if (levelNumber == 1) {
        if (informationText != nullptr)
            showInformationDialog(messageText(msgConsoleNextFile), informationText, true, nullptr);
        if (roots != nullptr) {
            level.mountNames = *roots;
            namesGiven = true;
        }
        // A negative count is taken as zero; helps are stored by index, so a missing help stays a
        // null entry aligned with its option name.
        level.optionCount = questionCount > 0 ? questionCount : 0;
        for (int i = 0; i < level.optionCount; ++i) {
            level.optionNames.add(questionTexts != nullptr ? questionTexts[i] : "");
            level.optionHelps.setAt(questionHelpTexts != nullptr ? questionHelpTexts[i] : nullptr, (size_t)i);
        }
    } else {
        mount = nullptr;
    }

    // Each mount adds its name to this level's list through showMountResult.
    if (mount != nullptr) {
        // Each yes runs one mount, whose result showMountResult appends to this level, which works
        // only because the level was entered above.
        while (askQuestion(nullptr, messageText(msgConsoleMountQuestion), nullptr, false))
            mount();
    }

    // Mounted names are listed only when roots were given, and the list is emptied once shown.
    if (namesGiven) {
        printTitle(messageText(msgUiTitleInformation));
        if (rootsText != nullptr)
            printConsole("%s\n", rootsText);
        printNumberedList(false, false, level.mountNames);
        level.mountNames.removeAll();
    }

    printTitle(title);
    // The copy is freed by clearFileLevel, so the caller's string need not outlive the choice.
    level.initialName = duplicateString(initialName);
    return levelNumber;
}

char* ConsoleUserInterface::getFileChoice(bool* answers, bool stopWhenCancelled, const char* confirmationText)
{
    int levelNumber = getFileChoiceLevel();
    if (levelNumber == 0)
        return nullptr;
    T_FileLevel& level = fileLevels[levelNumber - 1];
    // Answers start false, so a cancelled choice leaves every option off; the array must hold
    // optionCount entries.
    if (answers != nullptr)
        for (int i = 0; i < level.optionCount; ++i)
            answers[i] = false;

    char* prompt = formatAllocated(messageText(msgConsoleFilenamePrompt),
                                   currentHelpContext() != nullptr ? messageText(msgConsoleHelpHint) : "");
    // While the name is read, help shows this prompt again.
    char* outerPrompt = inputPrompt;
    // The outer prompt is restored after the loop, so nested inputs each show their own.
    inputPrompt = prompt;

    char* listed = nullptr;
    char* path = nullptr;
    for (;;) {
        printConsole("%s", prompt);
        // The initial name is the default taken on an empty Return; the last listed line comes
        // back as editable text, so a pattern can be refined.
        char* line = readLine(level.initialName, listed, nullptr, false);
        if (line == nullptr) {
            // A null line is Escape or ended input; when a confirmation is asked, no returns to
            // the prompt.
            if (confirmationText != nullptr
                && !askQuestion(messageText(msgConsoleConfirmation), confirmationText, nullptr, false))
                continue;
            if (stopWhenCancelled)
                stopWithStatus(2);
            break;
        }
        // A listed line is kept for the next read and freed when replaced or after the loop.
        if (listDirectory(line, true, level.driver)) {
            free(listed);
            listed = line;
            continue;
        }
        path = absolutePath(level.driver, line);
        free(line);
        // A null path (an empty absolute form) asks for the name again.
        if (path == nullptr)
            continue;
        break;
    }
    free(listed);
    inputPrompt = outerPrompt;
    free(prompt);

    if (path != nullptr) {
        // Options are asked only once a name was taken; helps may be fewer than names, hence the
        // size check.
        for (int i = 0; i < level.optionCount; ++i) {
            bool answer = askQuestion(messageText(msgConsoleOptions), level.optionNames[(size_t)i],
                                      (size_t)i < level.optionHelps.getSize() ? level.optionHelps[(size_t)i]
                                                                              : nullptr,
                                      false);
            if (answers != nullptr)
                answers[i] = answer;
        }
    }
    return path;
}

void ConsoleUserInterface::closeFileChoice()
{
    int levelNumber = getFileChoiceLevel();
    if (levelNumber == 0)
        return;
    clearFileLevel(fileLevels[levelNumber - 1]);
    leaveFileChoiceLevel();
    popHelpContext();
    endDialog();
}

void ConsoleUserInterface::showMountResult(const char* mountPath, const char* informationLine, bool writable,
                                           bool mayChangeSizes, bool mayCreateFiles)
{
    // The first missing permission picks the message: writable but not size-changing gives the
    // same-size text whatever mayCreateFiles is.
    ProgramMessage text = !writable ? msgConsoleMountedReadOnly
                          : !mayChangeSizes ? msgConsoleMountedSameSize
                          : !mayCreateFiles ? msgConsoleMountedNoCreation
                                            : msgConsoleMounted;
    printConsole(messageText(text), mountPath);
    printConsole("\n");
    int levelNumber = getFileChoiceLevel();
    // Without an open file choice the mount line is shown but not kept.
    if (levelNumber != 0 && informationLine != nullptr)
        fileLevels[levelNumber - 1].mountNames.add(informationLine);
}

bool ConsoleUserInterface::openDirectoryChoice(const char* title, const char* text, IO_Driver* driver,
                                               const char* initialPath, const char* helpText)
{
    openStringInput(title, text, helpText);
    directoryDriver = driver;
    // Frees the path of an earlier open, so reopening does not leak it.
    free(directoryInitialPath);
    directoryInitialPath = duplicateString(initialPath);
    return true;
}

char* ConsoleUserInterface::getDirectoryChoice(bool stopWhenCancelled)
{
    char* listed = nullptr;
    char* path = nullptr;
    for (;;) {
        // The stop flag goes in as stopOnEscape, so readLine itself ends the run with status 2;
        // otherwise a null line ends the loop with no path.
        char* line = readLine(directoryInitialPath, listed, nullptr, stopWhenCancelled);
        if (line == nullptr)
            break;
        // Directories are chosen here, so only an empty or wildcard line is listed; a directory
        // name is taken as the choice.
        if (listDirectory(line, false, directoryDriver)) {
            // The listing moved past the prompt, so it is printed again before the next read.
            printConsole("%s", inputPrompt != nullptr ? inputPrompt : "");
            free(listed);
            listed = line;
            continue;
        }
        path = absolutePath(directoryDriver, line);
        free(line);
        if (path != nullptr)
            break;
    }
    free(listed);
    return path;
}

void ConsoleUserInterface::closeDirectoryChoice()
{
    free(directoryInitialPath);
    directoryInitialPath = nullptr;
    directoryDriver = nullptr;
    closeStringInput();
}
