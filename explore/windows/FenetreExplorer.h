// FenetreExplorer.h -- the window in which the user explores a mounted
// filesystem: a path line, the directory tree, a table of the shown
// directory's entries with a selection counter, and ten function-key
// buttons. It browses, sorts and selects by itself; help, viewing,
// editing, copying, adding, making directories and deleting are the
// caller's callbacks.
#ifndef TARVELKIT_EXPLORE_WINDOWS_FENETRE_EXPLORER_H
#define TARVELKIT_EXPLORE_WINDOWS_FENETRE_EXPLORER_H

#include <cstddef>
#include <cstdint>

#include "explore/windows/DirTree.h"
#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"
#include "imaging/io/IO_DirEntry.h"
#include "tui/toolkit/Fenetre.h"

class ArrayMultiListe;
class IO_Driver;
class Ligne;
class Texte;

class FenetreExplorer : public Fenetre
{
public:
    typedef void (*T_ExplorerCallback)(FenetreExplorer* window);

    // Commands of the widgets and of the function keys; 22 (quit) and
    // every command not listed end the modal loop.
    enum T_ExplorerCommand
    {
        kCommandHelp = 10,
        kCommandTreeChosen = 11,
        kCommandFileChosen = 12,
        kCommandPathEntered = 13,
        kCommandSort = 14,
        kCommandSelect = 15,
        kCommandView = 16,
        kCommandEdit = 17,
        kCommandCopy = 18,
        kCommandAdd = 19,
        kCommandMakeDirectory = 20,
        kCommandDelete = 21,
        kCommandQuit = 22
    };

    // Bits of the button mask, one per function key F1..F10.
    enum T_ExplorerButton
    {
        kButtonHelp = 0x1,
        kButtonSort = 0x2,
        kButtonSelect = 0x4,
        kButtonView = 0x8,
        kButtonEdit = 0x10,
        kButtonCopy = 0x20,
        kButtonAdd = 0x40,
        kButtonMakeDirectory = 0x80,
        kButtonDelete = 0x100,
        kButtonQuit = 0x200,
        kAllButtons = 0x3FF
    };

    // The tree of the window: the table shows the directory of its shown
    // item, which moves only on Enter or space, or when the window goes to
    // a path; leaving the tree brings its cursor back there.
    class DirTreeFenetreExplorer : public DirTree
    {
    public:
        DirTreeFenetreExplorer(FenetreExplorer* owner, int32_t command, IO_Driver* driver, bool* failed,
                               const ZoneEcran& zone, CouleursEcran* colours);

        void loseFocus() override;
        void handleEvent(Evenement* event) override;
        void gotoParent() override;
        bool enterDirectory(const char* name) override;
        bool setPath(const char* path) override;
        void insertItem(size_t index, const char* text) override;
        void removeItem(size_t index) override;
        void setItems(size_t count, const char* const* texts) override;

        size_t getShownIndex() const { return shownIndex; }
        // Makes the shown item the current one again.
        void returnToShown();

    private:
        FenetreExplorer* owner;
        size_t shownIndex;
    };

    // The driver (may be null) is acquired for the window's life; its
    // capabilities drop the add, mkdir and del buttons it cannot serve.
    // *failed (may be null) tells that the tree could not be built. The
    // callbacks may be null.
    FenetreExplorer(IO_Driver* driver, uint32_t buttonMask, T_ExplorerCallback help, T_ExplorerCallback view,
                    T_ExplorerCallback edit, T_ExplorerCallback copy, T_ExplorerCallback add,
                    T_ExplorerCallback makeDirectory, T_ExplorerCallback remove, const ZoneEcran& screenZone,
                    bool* failed);
    ~FenetreExplorer() override;

    // Returns the owned path of the shown directory, or null.
    char* getCurrentDirectory();
    // Reads the shown directory again, after a callback changed it.
    void reloadFiles();
    // "%s.%s" of name and extension, or the name alone, per selected row.
    StringArray getSelectedFileNames();
    // The type of each selected row, from its size cell.
    BasicArray<IO_DirEntry::T_FileType, IO_DirEntry::T_FileType const> getSelectedFileTypes();

    void fillFiles();
    // False when the tree could not reach the whole path; the table then
    // shows where it stopped.
    bool goToPath(const char* path);
    void setSortOrder(int order);
    int getSortOrder() const { return sortOrder; }
    void selectByPattern(const char* pattern, bool ignoreCase, bool concatenate);
    void showSortDialog();
    void showSelectDialog();

    void placeHorizontally(int column, int width) override;
    void takeFocus(int entry) override;
    void loseFocus() override;
    void enable() override;
    void disable() override;
    void handleEvent(Evenement* event) override;

    IO_Driver* getDriver() const { return driver; }
    Ligne* getPathLine() const { return pathLine; }
    DirTreeFenetreExplorer* getTree() const { return tree; }
    ArrayMultiListe* getFilesTable() const { return files; }
    Texte* getCounter() const { return counter; }

    // The directory the last copy out of this window went to, or null
    // before the first; valid until the next set. The next copy's
    // directory choice opens there rather than wherever the mount layer's
    // current directory was left.
    const char* getCopyDirectory() const { return copyDirectory; }
    // Copies directory (null forgets it).
    void setCopyDirectory(const char* directory);

private:
    // The size column's width until the placement gives it one.
    static const unsigned kInitialSizeWidth = 10;

    enum T_Callback
    {
        kCallbackHelp,
        kCallbackView,
        kCallbackEdit,
        kCallbackCopy,
        kCallbackAdd,
        kCallbackMakeDirectory,
        kCallbackDelete,
        kCallbackCount
    };

    void buildContent(uint32_t buttonMask, bool* failed);
    void runCallback(T_Callback which);
    void writeCounter();
    // The driver's last error put in format with name, in an error box.
    void showDriverError(const char* format, const char* name);
    void showEnterError(const char* name);
    // Reads the shown directory's entries into the table.
    void listDirectory(const char* path, size_t* maxWidth);
    // The size cells at one length; sorted dates in their shown form.
    void finishSizeAndDateCells(size_t maxWidth, size_t sizeField);
    // Every size cell of another length made exactly length long: a
    // longer one keeps its last characters, a shorter one is padded left.
    void rewriteSizeCells(size_t length);
    // "%s.%s" of a row's name and extension, or the name alone.
    char* rowFileName(size_t row);
    // The type a size cell stands for: 0 for a size, 7 for none.
    static IO_DirEntry::T_FileType typeOfSizeCell(const char* cell);
    void enterChosenRow();
    void goToTypedPath();

    IO_Driver* driver;
    Ligne* pathLine;
    DirTreeFenetreExplorer* tree;
    ArrayMultiListe* files;
    Texte* counter;
    T_ExplorerCallback callbacks[kCallbackCount];
    int sortOrder;
    unsigned sizeColumnWidth;
    char* copyDirectory;   // owned, or null
};

#endif
