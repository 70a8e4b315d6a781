// TextUserInterface.h -- the full-screen interface: every question, message
// and progress display of the program as a window of the text-mode toolkit,
// over one screen group between the title line and the bottom line.
#ifndef TARVELKIT_INTERFACE_TEXT_USER_INTERFACE_H
#define TARVELKIT_INTERFACE_TEXT_USER_INTERFACE_H

#include "foundation/UserInterface.h"

// Toolkit types are named only, because the class holds nothing but pointers to them; the source
// files include their headers.
class ArraySimpleListe;
class CaseACocher;
class Dialogue;
class Fenetre;
class FenetreAvancement;
class FenetreCpRm;
class FenetreFichier;
class FenetreLigne;
class FenetreListe;
class FenetreRepertoire;
class FenetreTexte;
class ObjetEcran;
class ScreenGroupe;

// The choice and input dialogs follow an open, get, close order: open builds a toolkit window,
// pushes its help context and shows it; get runs it modally; close removes the window and pops the
// help context. Opens and closes must therefore pair up. The driver information pushes no help.
class TextUserInterface : public UserInterface
{
public:
    // extendedScreen follows the terminal's size; mouseYes is the options'
    // mouse setting 1.
    TextUserInterface(bool extendedScreen, bool utf8Output, bool mouseWanted, bool mouseYes);
    // Records the two screen texts only: no screen, no screen group.
    TextUserInterface(const char* topLine, const char* bottomLine);
    ~TextUserInterface() override;

    // Adds the window to the screen group, focuses and draws it.
    void showWindow(ObjetEcran* window);
    // Takes the window out of the screen group, which deletes it.
    void removeWindow(ObjetEcran* window);
    // The object's rectangle in the coordinates of getScreenArea.
    ZoneEcran zoneInScreenArea(const ObjetEcran* object);

    ZoneEcran getScreenArea() override;

    void openListChoice(const char* title, const char* text, const StringArray& lines, bool cancelAllowed,
                        bool backAllowed, const char* helpText) override;
    // Returns the chosen line's index, or -1 after Cancel or Back with the matching flag set; a
    // null cancelled flag makes Cancel end the run.
    long getListChoice(bool* cancelled, bool* back) override;
    void closeListChoice() override;

    void openDescribedChoice(const char* title, const char* text,
                             const BasicArray<unsigned int, unsigned int const>& columnWidths,
                             const StringArray& columnTitles,
                             const BasicArray<StringArray*, StringArray* const>& rows, bool backAllowed,
                             const char* helpText) override;
    // Same as getListChoice, and also -1 when the table has no rows.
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

    // Returns the nesting depth, 1 or 2. Only the first level gets the options, the mount,
    // directory and view callbacks and the side windows.
    int openFileChoice(const char* title, IO_Driver* driver, const StringArray* roots,
                       const char* informationText, const char* rootsText, const char* initialName,
                       int questionCount, const char* const* questionTexts, bool* const* optionStates,
                       const char* const* questionHelpTexts, MountCallback mount,
                       MakeDirectoryCallback makeDirectory, ViewFileCallback viewFile,
                       const char* helpText) override;
    // Returns the chosen path, or null after Cancel. answers gets one entry per option of the
    // level, all false unless Ok gave a path.
    char* getFileChoice(bool* answers, bool stopWhenCancelled, const char* confirmationText) override;
    void closeFileChoice() override;
    void showMountResult(const char* mountPath, const char* informationLine, bool writable, bool mayChangeSizes,
                         bool mayCreateFiles) override;

    bool openDirectoryChoice(const char* title, const char* text, IO_Driver* driver, const char* initialPath,
                             const char* helpText) override;
    char* getDirectoryChoice(bool stopWhenCancelled) override;
    void closeDirectoryChoice() override;

    void openNumberInput(const char* title, const char* text, uint64_t minimum, uint64_t maximum,
                         const uint64_t* defaultValue, const StringArray* exampleLines,
                         const StringArray* exampleValues, const char* helpText) override;
    // Returns a value within the range given at open; an invalid entry shows an error and the
    // dialog runs again.
    uint64_t getNumberInput(bool* cancelled) override;
    void closeNumberInput() override;

    void openStringInput(const char* title, const char* text, const char* helpText) override;
    // Returns null only after Cancel; an empty entry is refused and asked for again.
    const char* getStringInput(bool stopWhenCancelled) override;
    void closeStringInput() override;

    void openTextInput(const char* title, const char* text, const char* question, bool fullScreenFlag,
                       const char* helpText) override;
    // Never returns null after Ok: an editor with no text gives an empty string.
    char* getTextInput(bool stopWhenCancelled, bool* answer) override;
    void closeTextInput() override;

    // Returns true only when the dialog ended with Cancel, which Escape gives only when
    // escapeAllowed.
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
    // True when the stop button ended the dialog; that button exists only for a non-empty file
    // list.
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

    // Returns 0 for Yes, 1 for No, 2 for All, 3 for None, and 4 for Cancel or any other ending.
    int askYesNoAll(const char* text) override;

    void setDisplaySize(const char* columns, const char* lines) override;
    int explore(ScriptContext* context) override;
    void ringBell() override;

private:
    // One nested file choice: its own group of windows over the screen
    // area, the chooser and what the first level offers beside it.
    struct T_FileChoiceLevel
    {
        // Holds the level's chooser and side column; removing the group deletes them all.
        ScreenGroupe* group;
        FenetreFichier* chooser;
        // Set once a get has returned, so the next get reloads the directory before running.
        bool returned;
        // Null on the second level, and the chooser then offers no mount action; the same holds
        // for the next two callbacks.
        MountCallback mount;
        MakeDirectoryCallback makeDirectory;
        ViewFileCallback viewFile;
        // The side list that showMountResult adds information lines to; null when no roots were
        // given.
        FenetreListe* informationList;
        // Zero outside the first level, and optionBoxes then stays null.
        int optionCount;
        // An allocated array owned by the level; the boxes themselves belong to their window.
        CaseACocher** optionBoxes;
    };

    void clearFields();
    // The input layer's resize handler: the screen takes the new size and
    // the screen group is placed and drawn again.
    static int onTerminalResize(int columns, int lines);

    // The group every shown window joins. The file choice disables the progress window in it while
    // levels are open.
    ScreenGroupe* screenGroup;
    char* errorText;
    char* questionTitle;
    char* questionText;
    // Shared by the list choice and the driver information: opening one while the other is open
    // would overwrite this pointer.
    FenetreListe* listWindow;
    bool informationWait;
    Dialogue* informationWindow;
    FenetreAvancement* progressWindow;
    // Indexed by depth minus one; the two entries match the two allowed levels.
    T_FileChoiceLevel fileChoices[2];
    FenetreRepertoire* directoryWindow;
    FenetreCpRm* fileReportWindow;
    // Kept from openNumberInput so getNumberInput can check and prefill against them.
    uint64_t numberMinimum;
    uint64_t numberMaximum;
    // Shared by the number and string inputs, so only one of them is open at a time.
    FenetreLigne* lineWindow;
    FenetreTexte* textWindow;
    Dialogue* describedWindow;
    // A child of describedWindow, cleared together with it at close.
    ArraySimpleListe* describedTable;
};

#endif
