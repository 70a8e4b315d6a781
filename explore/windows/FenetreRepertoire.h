// FenetreRepertoire.h -- the dialog in which the user picks a directory:
// a directory tree, a read-only line that always shows its current path
// and, without a driver, the list of roots ("Drives:") to choose the tree
// from, with optional "Mount" and "Create dir" buttons.
#ifndef TARVELKIT_EXPLORE_WINDOWS_FENETRE_REPERTOIRE_H
#define TARVELKIT_EXPLORE_WINDOWS_FENETRE_REPERTOIRE_H

#include <cstdint>

#include "tui/widgets/Dialogue.h"

class DirTree;
class IO_Driver;
class Ligne;
class SimpleListe;

class FenetreRepertoire : public Dialogue
{
public:
    // Commands the caller handles besides Ok (Enter in the tree or the
    // line), Cancel and Help; the last one is the dialog's own.
    enum T_DirectoryCommand
    {
        kCommandMount = 10,
        kCommandCreateDirectory = 11,
        kCommandRootChosen = 12
    };

    // With a driver: the tree of that driver. Without: the tree of the
    // root chosen in the roots list, filled from the mount table. text may
    // be null; *failed (may be null) tells that the initial path (null:
    // the current directory) could not be shown.
    FenetreRepertoire(bool* failed, IO_Driver* driver, const char* initialPath, bool mountButton,
                      bool createDirButton, const char* title, const char* text, bool helpButton,
                      CouleursEcran* colours, const ZoneEcran& screenZone);

    // Appends a root (a mount root "//N" after a mount) to the roots list.
    void addRoot(const char* root);
    // Makes path current in the tree and, without a driver, its root in
    // the roots list. A root the list does not hold changes nothing and
    // counts as success.
    bool setDirectory(const char* path);

    // Enter on a root switches the tree to it; the path line follows every
    // move of the tree.
    void handleEvent(Evenement* event) override;

    DirTree* getTree() const { return tree; }
    Ligne* getPathLine() const { return pathLine; }
    // Null with a driver.
    SimpleListe* getRootList() const { return roots; }

private:
    void buildWithDriver(const char* text, uint32_t buttonMask, const ZoneEcran& screenZone);
    void buildWithRoots(const char* text, bool mountButton, bool createDirButton,
                        uint32_t buttonMask, const ZoneEcran& screenZone);
    void chooseRoot();
    void showPath();
    // The mount layer's last error about name, in an error box.
    void showError(const char* name);

    DirTree* tree;
    SimpleListe* roots;
    Ligne* pathLine;
};

#endif
