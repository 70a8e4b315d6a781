// TextUserInterfaceFileChoice.cpp -- the full-screen file choice, nested two
// levels deep, with its side windows, and the mount message.
#include "interface/TextUserInterface.h"

#include <cstdlib>

#include "explore/windows/FenetreFichier.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/RunStops.h"
#include "interface/FileChoiceMessages.h"
#include "interface/MountHelp.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/InScreenGroupe.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/toolkit/ScreenGroupe.h"
#include "tui/widgets/CaseACocher.h"
#include "tui/widgets/Dialogue.h"
#include "tui/widgets/FenetreAvancement.h"
#include "tui/widgets/FenetreListe.h"
#include "tui/widgets/StandardButtons.h"
#include "tui/widgets/Texte.h"

namespace {

const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

// Appends part to *text after a blank line (part alone when *text is null).
void appendHelpPart(char** text, const char* part)
{
    if (part == nullptr)
        return;
    if (*text == nullptr) {
        *text = duplicateString(part);
        return;
    }
    char* joined = formatAllocated("%s\n\n%s", *text, part);
    free(*text);
    *text = joined;
}

// Returns the owned help of a first level, or null: the caller's help, what
// mounting does when it is offered, then the help of each option and how to
// reach the options window from the keyboard.
char* composeFirstLevelHelp(const char* helpText, bool mountOffered, int optionCount,
                            const char* const* optionHelpTexts)
{
    char* text = duplicateString(helpText);
    if (mountOffered)
        appendHelpPart(&text, mountHelpText());
    if (optionCount > 0) {
        if (optionHelpTexts != nullptr)
            for (int i = 0; i < optionCount; ++i)
                appendHelpPart(&text, optionHelpTexts[i]);
        appendHelpPart(&text, messageText(msgFileChoiceOptionsHint));
    }
    return text;
}

// Escape in any window of a level cancels the whole choice, and F1 shows
// its help when it has one.
void bindLevelKeys(Fenetre* window, bool withHelp)
{
    window->setKeyCommand(kCommandCancel, kKeyEscape);
    if (withHelp)
        window->setKeyCommand(kCommandHelp, kKeyF0 + 1);
}

// A buttonless side dialog of the column: as wide as it wants, as high as
// its content, centred across the column.
Dialogue* makeSideDialog(const char* title, size_t objectCount, ObjetEcran* const* objects,
                         CouleursEcran* colours, bool withHelp)
{
    Dialogue* dialog = new Dialogue(title, objectCount, objects, 0, 0, nullptr, 0, colours, kNotPlaced);
    dialog->setGrowWeights(kWeightNormal, kWeightFixed);
    uint32_t height = dialog->getPreferredHeight();
    dialog->setMinHeight(height);
    dialog->setMaxHeight(height);
    dialog->setFlags(kFlagCentreHorizontally);
    bindLevelKeys(dialog, withHelp);
    return dialog;
}

// The column of side windows on the chooser's right, as narrow as they
// allow: the options window when there are options, the message window
// when there is a message, the information list when there are lines.
// *boxes receives the owned array of the option boxes (the boxes belong to
// their window), *list the information list.
InScreenGroupe* makeSideColumn(int optionCount, const char* const* optionTexts, bool* const* optionStates,
                               const char* message, const char* listText, const StringArray* lines,
                               bool withHelp, CaseACocher*** boxes, FenetreListe** list)
{
    InScreenGroupe* column = new InScreenGroupe(new ColumnLayout(), kNotPlaced, nullptr);
    column->setGrowWeights(kWeightFixed, kWeightNormal);
    if (optionCount > 0) {
        *boxes = (CaseACocher**)allocMemory(sizeof(CaseACocher*) * (size_t)optionCount);
        ObjetEcran** objects = (ObjetEcran**)allocMemory(sizeof(ObjetEcran*) * (size_t)optionCount);
        for (int i = 0; i < optionCount; ++i) {
            bool checked = optionStates != nullptr && optionStates[i] != nullptr && *optionStates[i];
            (*boxes)[i] = new CaseACocher(optionTexts != nullptr ? optionTexts[i] : nullptr, checked, nullptr,
                                          kNotPlaced, nullptr);
            objects[i] = (*boxes)[i];
        }
        column->addChild(makeSideDialog(messageText(msgFileChoiceOptionsTitle), (size_t)optionCount, objects,
                                        nullptr, withHelp));
        free(objects);
    }
    if (message != nullptr) {
        CouleursEcran* colours = new CouleursEcran();
        colours->set(kColourStaticBackground, 1);
        ObjetEcran* text = new Texte(message, kNotPlaced, colours);
        column->addChild(makeSideDialog(messageText(msgFileChoiceNextFileTitle), 1, &text, nullptr, withHelp));
    }
    if (lines != nullptr) {
        *list = new FenetreListe(messageText(msgFileChoiceInformationTitle), listText, *lines, 0, 0, nullptr,
                                 nullptr, kNotPlaced);
        (*list)->setGrowWeights(kWeightNormal, kWeightNormal);
        (*list)->setFlags(kFlagCentreHorizontally);
        bindLevelKeys(*list, withHelp);
        column->addChild(*list);
    }
    uint32_t width = column->getPreferredWidth();
    column->setMinWidth(width);
    column->setMaxWidth(width);
    return column;
}

}  // namespace

// Invariant: fileChoices[i] is the level opened when i levels were open;
// get operations act on the top one, fileChoices[getFileChoiceLevel() - 1].
int TextUserInterface::openFileChoice(const char* title, IO_Driver* driver, const StringArray* roots,
                                      const char* informationText, const char* rootsText,
                                      const char* initialName, int questionCount,
                                      const char* const* questionTexts, bool* const* optionStates,
                                      const char* const* questionHelpTexts, MountCallback mount,
                                      MakeDirectoryCallback makeDirectory, ViewFileCallback viewFile,
                                      const char* helpText)
{
    // A third nested choice stops the program here.
    int depth = enterFileChoiceLevel(driver);
    T_FileChoiceLevel& level = fileChoices[depth - 1];
    bool firstLevel = depth == 1;

    // The progress of the operation that asks for a file waits behind the
    // choice, out of the focus chain, until the last level closes.
    if (firstLevel && progressWindow != nullptr && progressWindow->isShown()) {
        progressWindow->hide();
        screenGroup->disableChild(progressWindow);
    }

    int optionCount = firstLevel && questionCount > 0 ? questionCount : 0;
    level.mount = firstLevel ? mount : nullptr;
    level.makeDirectory = firstLevel ? makeDirectory : nullptr;
    level.viewFile = firstLevel ? viewFile : nullptr;
    level.optionCount = optionCount;
    level.optionBoxes = nullptr;
    level.informationList = nullptr;
    bool withMessage = firstLevel && informationText != nullptr;
    bool withInformation = firstLevel && roots != nullptr;

    char* help = firstLevel
                     ? composeFirstLevelHelp(helpText, level.mount != nullptr, optionCount, questionHelpTexts)
                     : duplicateString(helpText);
    pushHelpContext(help);
    bool withHelp = help != nullptr;

    ZoneEcran screen = getScreenZone();
    InScreenGroupe* windows = new InScreenGroupe(new LineLayout(), screen, nullptr);
    level.group = new ScreenGroupe(windows, screen, nullptr);

    // Every driver a caller hands over is a mounted filesystem's; without
    // one the chooser works on the host and the mounted filesystems.
    bool failed = false;
    level.chooser = new FenetreFichier(&failed, title, initialName, dynamic_cast<Driver*>(driver),
                                       level.mount != nullptr, level.makeDirectory != nullptr,
                                       level.viewFile != nullptr, withHelp, nullptr);
    if (withHelp)
        level.chooser->setKeyCommand(kCommandHelp, kKeyF0 + 1);
    level.group->addChild(level.chooser);

    if (optionCount > 0 || withMessage || withInformation)
        level.group->addChild(makeSideColumn(optionCount, questionTexts, optionStates,
                                             withMessage ? informationText : nullptr, rootsText,
                                             withInformation ? roots : nullptr, withHelp, &level.optionBoxes,
                                             &level.informationList));

    level.group->setZone(getScreenArea());
    showWindow(level.group);

    level.returned = false;
    if (failed)
        level.chooser->showDriverError();
    // The help level keeps its own copy.
    free(help);
    return depth;
}

// The states of a level's loop: the level group runs until a window of the
// level ends it with a command; Ok and Cancel end the get, the others act
// and run the group again.
char* TextUserInterface::getFileChoice(bool* answers, bool stopWhenCancelled, const char* confirmationText)
{
    int depth = getFileChoiceLevel();
    if (depth == 0)
        return nullptr;
    T_FileChoiceLevel& level = fileChoices[depth - 1];
    if (answers != nullptr)
        for (int i = 0; i < level.optionCount; ++i)
            answers[i] = false;

    // Files may have come and gone since the last get.
    if (level.returned && !level.chooser->showDirectory("", false))
        level.chooser->showDriverError();

    for (;;) {
        switch (level.group->runEventLoop()) {
        case kCommandOk: {
            char* path = level.chooser->getChosenPath();
            if (path != nullptr && answers != nullptr)
                for (int i = 0; i < level.optionCount; ++i)
                    answers[i] = level.optionBoxes[i]->isChecked();
            level.returned = true;
            return path;
        }
        case kCommandCancel:
            if (confirmationText != nullptr) {
                openQuestion(messageText(msgFileChoiceConfirmationTitle), confirmationText, nullptr);
                bool confirmed = getAnswer(false);
                closeQuestion();
                if (!confirmed)
                    break;
            }
            if (stopWhenCancelled)
                stopWithStatus(2);
            level.returned = true;
            return nullptr;
        case kCommandHelp:
            showHelp(currentHelpContext());
            break;
        case FenetreFichier::kCommandMount:
            if (level.mount != nullptr)
                level.mount();
            break;
        case FenetreFichier::kCommandCreateDirectory:
            if (level.makeDirectory != nullptr) {
                // The new directory goes in the chooser's current one.
                char* made = level.makeDirectory(getFileChoiceDriver(), nullptr);
                if (made != nullptr && !level.chooser->changeDirectory(made))
                    level.chooser->showDriverError();
                free(made);
            }
            break;
        case FenetreFichier::kCommandViewFile:
            if (level.viewFile != nullptr) {
                char* path = level.chooser->getChosenPath();
                if (path != nullptr)
                    level.viewFile(path);
                free(path);
            }
            break;
        default:
            break;
        }
    }
}

void TextUserInterface::closeFileChoice()
{
    int depth = getFileChoiceLevel();
    if (depth == 0)
        return;
    T_FileChoiceLevel& level = fileChoices[depth - 1];
    leaveFileChoiceLevel();
    // The group deletes every window of the level with it.
    removeWindow(level.group);
    // The boxes went with their window; only the array is the level's.
    free(level.optionBoxes);
    level = T_FileChoiceLevel();
    popHelpContext();

    if (getFileChoiceLevel() == 0 && progressWindow != nullptr) {
        screenGroup->enableChild(progressWindow);
        screenGroup->giveFocusToChild(progressWindow, kFocusLastFocused);
        progressWindow->draw();
    }
}

void TextUserInterface::showMountResult(const char* mountPath, const char* informationLine, bool writable,
                                        bool mayChangeSizes, bool mayCreateFiles)
{
    FileChoiceMessage message = !writable         ? msgFileChoiceMountedReadOnly
                                : !mayChangeSizes ? msgFileChoiceMountedSameSize
                                : !mayCreateFiles ? msgFileChoiceMountedNoCreation
                                                  : msgFileChoiceMounted;
    int depth = getFileChoiceLevel();
    if (depth != 0) {
        T_FileChoiceLevel& level = fileChoices[depth - 1];
        if (mountPath != nullptr)
            level.chooser->addRoot(mountPath);
        if (level.informationList != nullptr && informationLine != nullptr)
            level.informationList->addItem(informationLine);
    }
    char* text = formatAllocated(messageText(message), mountPath != nullptr ? mountPath : "");
    openInformation(messageText(msgFileChoiceInformationTitle), text, true, nullptr);
    waitInformation();
    closeInformation();
    free(text);
}
