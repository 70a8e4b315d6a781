// FenetreFichier.h -- the window in which the user names a file: a name
// line (a name, a pattern or a directory to go to), the files of the
// current directory that match the window's pattern, its subdirectories
// and, on the mount layer, the roots ("Drives:").
#ifndef TARVELKIT_EXPLORE_WINDOWS_FENETRE_FICHIER_H
#define TARVELKIT_EXPLORE_WINDOWS_FENETRE_FICHIER_H

#include <cstdint>

#include "tui/toolkit/Fenetre.h"

class Driver;
class IO_Dir;
class Ligne;
class SimpleListe;

// Works on one driver (not acquired: the caller keeps it alive), or with
// none on the mount layer, which reaches the host and every mount. The
// current directory it changes stays changed after the window is gone.
class FenetreFichier : public Fenetre
{
public:
    // Commands of the widgets, and those that end the window besides Ok,
    // Cancel (also Escape) and Help.
    enum T_FileCommand
    {
        kCommandNameEntered = 10,
        kCommandFileChosen = 11,
        kCommandDirectoryChosen = 12,
        kCommandRootChosen = 13,
        kCommandMount = 14,
        kCommandCreateDirectory = 15,
        kCommandViewFile = 16
    };

    // *failed (may be null) tells that the initial path (null: the
    // current directory) could not be shown; it then stays in the name
    // line.
    FenetreFichier(bool* failed, const char* title, const char* initialPath, Driver* driver,
                   bool mountButton, bool createDirButton, bool viewFileButton, bool helpButton,
                   CouleursEcran* colours);
    ~FenetreFichier() override;

    // Returns the owned absolute form of the name line's text.
    char* getChosenPath();
    // Refills the lists: with the window's pattern, or from a typed text
    // (a directory to enter, or a path whose last name is the pattern).
    // A failure keeps the lists and the current directory.
    bool showDirectory(const char* text, bool typed);
    bool changeDirectory(const char* path);
    void addRoot(const char* root);
    void selectCurrentRoot();
    bool fillRootList(const char* path);
    void showDriverError();

    void handleEvent(Evenement* event) override;

    Ligne* getNameLine() const { return nameLine; }
    Ligne* getDirectoryLine() const { return directoryLine; }
    SimpleListe* getFileList() const { return files; }
    SimpleListe* getDirectoryList() const { return directories; }
    // Null with a driver.
    SimpleListe* getRootList() const { return roots; }
    const char* getPattern() const { return pattern; }

private:
    void buildContent(bool mountButton, bool createDirButton, bool viewFileButton, bool helpButton);
    // The driver's operations, or the mount layer's without one.
    bool changeTo(const char* path);
    char* currentDirectory();
    unsigned capabilities();
    IO_Dir* openCurrentDirectory();
    void closeDirectory(IO_Dir** directory);
    bool isAbsolute(const char* path);
    // Enters the directory part of a typed text; *lastName receives the
    // owned last name. False when that part cannot be entered.
    bool enterTypedPath(const char* text, char** lastName);
    // Fills both lists from the current directory with pattern; false,
    // with the lists kept, when it cannot be read.
    bool fillLists(const char* listPattern);
    void resetRootItem();
    // What Ok and Enter in the name line do.
    void handleNameEntered(Evenement* event);

    Driver* driver;
    Ligne* nameLine;
    SimpleListe* files;
    SimpleListe* directories;
    SimpleListe* roots;
    Ligne* directoryLine;
    char* pattern;
};

#endif
