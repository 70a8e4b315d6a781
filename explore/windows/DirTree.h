// DirTree.h -- the directories of one filesystem driver as an indented list
// whose branches open and close: a single-choice list whose item texts
// carry the tree drawing, so scrolling and type-ahead work unchanged.
#ifndef TARVELKIT_EXPLORE_WINDOWS_DIR_TREE_H
#define TARVELKIT_EXPLORE_WINDOWS_DIR_TREE_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "tui/widgets/SimpleListe.h"

class IO_Dir;
class IO_DirEntry;
class IO_Driver;

// Item 0 is the root: the base path and one separator of the driver's
// paths ('/' but for the host's own), or "/" without a base path. Every other item is "%s%c- %s": an indent, a marker, the separator
// "- " and a name. The first "- " of an item is its separator, whose offset
// is the item's depth: 1 for the root's children, 3 more per level.
// Markers: '+' closed with subdirectories (or not probed), '-' open, '|' a
// leaf with later siblings, '`' the last leaf of its parent.
//
// Invariant: the children of an open item come right below it, sorted; an
// item's subtree is the run of following items with a deeper separator.
// The identifiers follow the items one for one, only for a driver with
// directory identifiers; otherwise the array stays empty.
class DirTree : public SimpleListe
{
public:
    // The tree holds a use of the driver while it shows it. With a driver
    // the root is shown and then the path (when given) opened; *failed
    // (may be null) tells that either failed. Enter issues command.
    DirTree(int32_t command, IO_Driver* driver, bool* failed, const char* path, const char* basePath,
            const ZoneEcran& zone, CouleursEcran* colours);
    DirTree(IO_Driver* driver, bool* failed, const char* path, const char* basePath,
            const ZoneEcran& zone, CouleursEcran* colours);
    ~DirTree() override;

    // '+' opens and '-' closes the current item, while the tree has the
    // focus; a failure to open is shown in an error box.
    void handleEvent(Evenement* event) override;
    // A left click on a marker opens or closes that branch.
    void handleContentMouse(Evenement* event) override;

    // The nearest item above with a shallower separator becomes current.
    virtual void gotoParent();
    // ".." goes up; another name opens the current item and moves to that
    // child. A name that is no child sets the driver's error to ENOTDIR.
    virtual bool enterDirectory(const char* name);
    // Rebuilds the tree from the root and opens it down to path (null or
    // empty: the driver's current directory).
    virtual bool setPath(const char* path);

    // True when there was nothing to open.
    bool expandCurrent();
    void collapseCurrent();
    // Returns the owned path of the current item, or null for an empty tree.
    char* getCurrentPath();
    bool showRoot();
    // Shows the tree of another driver or base path (null: none).
    bool setDriverAndPath(IO_Driver* newDriver, const char* newBasePath);

    IO_Driver* getDriver() const { return driver; }
    const char* getBasePath() const { return basePath; }

private:
    void setUp(IO_Driver* newDriver, bool* failed, const char* path, const char* newBasePath);
    // The separator's offset, or -1 for the root and a text without one.
    long separatorOf(size_t index) const;
    bool keepsIdentifiers() const { return identifiers.getSize() == items.getSize(); }
    bool ignoresCase();
    // The separator of the driver's paths, which the tree's paths take.
    char pathSeparator() const;
    // Returns the owned path as the driver takes it: the base path
    // stripped, except for the host driver, which takes whole paths.
    char* driverPathOf(const char* path);
    // Replaces the marker of an item that has a separator.
    void setMarker(size_t index, char marker);
    // Inserts the subdirectories of the open directory below the current
    // item; returns how many.
    size_t insertChildren(IO_Dir* directory, const char* indent, const char* directoryPath);
    bool hasSubdirectory(const IO_DirEntry* entry, const char* directoryPath);
    void clearTree();
    void showEnterError();
    // Opens or closes the current item as '+' and '-' do.
    void toggleCurrent(char marker);

    IO_Driver* driver;
    char* basePath;
    BasicArray<uint64_t, uint64_t> identifiers;
};

#endif
