// Tests of the directory tree: drawing of the branches, opening, closing,
// walking by name and by path, keys and clicks.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChooserScreenTest.h"
#include "explore/windows/DirTree.h"

namespace {

class DirTreeTest : public ChooserScreenTest
{
protected:
    // a/{x,y}, B and c: a has subdirectories, B and c none.
    MemoryDriver* makeSampleDriver(unsigned capabilities)
    {
        // makeDriver records the driver in the fixture, which releases it in TearDown, so the
        // tests never release it themselves.
        MemoryDriver* driver = makeDriver(capabilities);
        driver->addDirectory("/a/x");
        driver->addDirectory("/a/y");
        driver->addDirectory("/B");
        driver->addDirectory("/c");
        // The file never appears in any tree below: only directories are listed.
        driver->addFile("/file.txt", "not a directory");
        return driver;
    }
};

TEST_F(DirTreeTest, RootShowsSortedChildrenWithTheirMarkers)
{
    // failed starts true so that the test can see the constructor clear it.
    bool failed = true;
    DirTree tree(makeSampleDriver(kCaseSensitive), &failed, nullptr, nullptr, emptyZone(), nullptr);
    EXPECT_FALSE(failed);
    // The root line is the base path alone. "+-" marks a closed child that has subdirectories,
    // "|-" a child with later siblings, and "`-" the last child; a, B, c shows that the order does
    // not depend on case.
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "+- a", "|- B", "`- c" }));
    // A tree built without a path stands on its root.
    EXPECT_EQ(tree.getCurrentIndex(), 0u);
    EXPECT_EQ(currentPath(tree), "/");
}

TEST_F(DirTreeTest, NamesDifferingOnlyByCaseStandInByteOrder)
{
    MemoryDriver* driver = makeDriver(kCaseSensitive);
    // The names are added out of order, so the listing's order can only come from the tree's own
    // sort.
    for (const char* name : { "/b", "/a", "/B", "/A0" })
        driver->addDirectory(name);
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);
    // Case is ignored first ("a" before "A0" as the shorter name), and only names equal but for
    // case fall back to byte order ("B" before "b").
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "|- a", "|- A0", "|- B", "`- b" }));
}

TEST_F(DirTreeTest, OpeningDrawsConnectorsDownToLaterSiblings)
{
    MemoryDriver* driver = makeDriver(kCaseSensitive);
    driver->addDirectory("/a/x/deep");
    driver->addDirectory("/a/y");
    driver->addDirectory("/z/last/w");
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);

    // Item 1 is "a".
    tree.setCurrentItem(1);
    EXPECT_TRUE(tree.expandCurrent());
    // "-- a" is the open marker; a's children are indented by "|  " because z still follows a at
    // the root level.
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "-- a", "|  +- x", "|  `- y", "+- z" }));

    tree.setCurrentItem(2);
    EXPECT_TRUE(tree.expandCurrent());
    // Two connectors: the first joins a to z, the second joins x to y.
    EXPECT_EQ(itemsOf(tree)[3], "|  |  `- deep");
    // Opening an item does not move the current item.
    EXPECT_EQ(currentPath(tree), "/a/x");

    // The last child of the root has nothing below it to join.
    tree.setCurrentItem(5);
    // The list now reads /, a, x, deep, y, z, so index 5 is z.
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree)[5], "-- z");
    // Three spaces, no "|": z is the root's last child.
    EXPECT_EQ(itemsOf(tree)[6], "   +- last");
    tree.setCurrentItem(6);
    EXPECT_TRUE(tree.expandCurrent());
    // The open marker replaces "+-" at the same place; the child w, with no later sibling anywhere
    // above it, is indented by six spaces.
    EXPECT_EQ(itemsOf(tree)[6], "   -- last");
    EXPECT_EQ(itemsOf(tree)[7], "      `- w");
    tree.setCurrentItem(7);
    // The current path is built from the item's ancestors in the tree.
    EXPECT_EQ(currentPath(tree), "/z/last/w");
}

TEST_F(DirTreeTest, ClosingRemovesTheSubtreeAndRootAndLeavesStay)
{
    DirTree tree(makeSampleDriver(kCaseSensitive), nullptr, nullptr, nullptr, emptyZone(), nullptr);
    std::vector<std::string> closed = itemsOf(tree);

    // The root cannot be closed, so its children stay listed.
    tree.collapseCurrent();  // the root
    EXPECT_EQ(itemsOf(tree), closed);
    tree.setCurrentItem(2);  // B, a leaf
    tree.collapseCurrent();
    // Opening a leaf reports success and adds nothing.
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree), closed);

    tree.setCurrentItem(1);
    EXPECT_TRUE(tree.expandCurrent());
    // Six items: the four of the closed listing plus x and y.
    EXPECT_EQ(tree.getItemCount(), 6u);
    EXPECT_TRUE(tree.expandCurrent()) << "opening an open item reports success";
    EXPECT_EQ(tree.getItemCount(), 6u);
    // Closing gives back exactly the closed listing, "+- a" included.
    tree.collapseCurrent();
    EXPECT_EQ(itemsOf(tree), closed);
}

TEST_F(DirTreeTest, EnteringNamesWalksDownAndUp)
{
    MemoryDriver* driver = makeSampleDriver(kCaseSensitive);
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);

    // ".." on the root reports success and stays on the root.
    EXPECT_TRUE(tree.enterDirectory(".."));
    EXPECT_EQ(tree.getCurrentIndex(), 0u) << ".. on the root stays there";

    EXPECT_TRUE(tree.enterDirectory("a"));
    EXPECT_TRUE(tree.enterDirectory("y"));
    EXPECT_EQ(currentPath(tree), "/a/y");
    EXPECT_TRUE(tree.enterDirectory(".."));
    EXPECT_EQ(currentPath(tree), "/a");
    EXPECT_TRUE(tree.enterDirectory(".."));
    EXPECT_EQ(currentPath(tree), "/");

    driver->errorCode = 0;
    // On a case-sensitive driver "A" is not a child of the root. errorCode is set to 0 first so
    // that the ENOTDIR seen comes from this call.
    EXPECT_FALSE(tree.enterDirectory("A"));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    // x lies only under a, so from the root it is not found, and the tree is still on "/".
    EXPECT_FALSE(tree.enterDirectory("x")) << "a grandchild is no child";
    EXPECT_EQ(currentPath(tree), "/");
}

TEST_F(DirTreeTest, ACaseIgnoringDriverFindsANameInAnotherCase)
{
    DirTree tree(makeSampleDriver(kCaseIgnoring), nullptr, nullptr, nullptr, emptyZone(), nullptr);
    // The upper-case "A" enters "a", but the current path keeps the stored spelling.
    EXPECT_TRUE(tree.enterDirectory("A"));
    EXPECT_EQ(currentPath(tree), "/a");
    // From /a the children are only x and y; "B" lives under the root, so "b" fails.
    EXPECT_FALSE(tree.enterDirectory("b"));
    EXPECT_TRUE(tree.enterDirectory("X"));
    EXPECT_EQ(currentPath(tree), "/a/x");
}

TEST_F(DirTreeTest, SetPathOnAMountedTreeEntersTheComponentsAfterTheBase)
{
    MemoryDriver* driver = makeSampleDriver(kCaseSensitive);
    bool failed = true;
    const std::string base = mountRoot(0);
    // The base is the mount name ("//0" or "0:"); the root item shows the base followed by "/",
    // and the path after the base is entered component by component.
    DirTree tree(driver, &failed, mountPath(0, "/a/x").c_str(), base.c_str(), emptyZone(), nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(tree.getItem(0), mountPath(0, "/"));
    EXPECT_EQ(currentPath(tree), mountPath(0, "/a/x"));

    struct Case { std::string path; bool ok; std::string current; };
    // The cases run in order on the same tree. Repeated and trailing '/' are skipped, a path
    // without the base is taken as a driver path, and a failing path leaves the tree on the
    // deepest directory it reached ("/a" for "/a/missing").
    const Case cases[] = {
        { base, true, mountPath(0, "/") },
        { mountPath(0, "/"), true, mountPath(0, "/") },
        { mountPath(0, "//a//y/"), true, mountPath(0, "/a/y") },
        { "/a", true, mountPath(0, "/a") },   // a driver path without the base
        { mountPath(0, "/a/missing"), false, mountPath(0, "/a") },
#ifdef _WIN32
        // Not under this base: what follows its first '/' is tried.
        { "01:/a", true, mountPath(0, "/a") },
#else
        { "//01/a", false, "//0/" },       // not under this base: "/01/a" is tried
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // setPath reports whether the whole path was entered.
        EXPECT_EQ(tree.setPath(c.path.c_str()), c.ok);
        EXPECT_EQ(currentPath(tree), c.current);
    }
}

// The host's tree takes the host's separator ('\\' after the drive name on
// Windows), and reads '/' too.
TEST_F(DirTreeTest, AHostTreeTakesTheHostsOwnPaths)
{
    // makeHost records the root in the mount table and makes this driver the wrapper's host
    // driver.
    MemoryDriver* host = makeHost();
    host->addDirectory(hostPath("/a/x"));
    host->addDirectory(hostPath("/b"));
    bool failed = true;
    // The base is the host root itself ("C:" or "/").
    DirTree tree(host, &failed, hostPath("/a/x").c_str(), kHostRoot, emptyZone(), nullptr);
    EXPECT_FALSE(failed);
    // The root item is the host root in the host's form, "C:\" on Windows.
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ hostPath("/"), "-- a", "|  `- x", "`- b" }));
    EXPECT_EQ(currentPath(tree), hostPath("/a/x"));

    struct Case { std::string path; std::string current; };
    const Case cases[] = {
        { hostPath("/b"), hostPath("/b") },
        { hostPath("/a/x/"), hostPath("/a/x") },
        { hostPath("/"), hostPath("/") },
#ifdef _WIN32
        { "c:/a/x", hostPath("/a/x") },
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each of these paths is entered in full.
        EXPECT_TRUE(tree.setPath(c.path.c_str()));
        EXPECT_EQ(currentPath(tree), c.current);
    }
}

TEST_F(DirTreeTest, SetPathWithoutPathOpensTheDriversCurrentDirectory)
{
    MemoryDriver* driver = makeSampleDriver(kCaseSensitive);
    // The driver's own current directory is moved to /a/y before the tree is built.
    ASSERT_TRUE(driver->changeDirectory("/a/y"));
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);
    // With a null path the tree opens the driver's current directory.
    EXPECT_TRUE(tree.setPath(nullptr));
    EXPECT_EQ(currentPath(tree), "/a/y");

    // With an empty current directory, setPath("") fails and leaves the tree with no items and no
    // current path.
    driver->setCurrentDirectoryText("");
    EXPECT_FALSE(tree.setPath(""));
    EXPECT_EQ(tree.getItemCount(), 0u);
    EXPECT_EQ(tree.getCurrentPath(), nullptr);
}

TEST_F(DirTreeTest, AnUnopenableDirectoryKeepsItsMarkerAndTheTree)
{
    // withFaults takes one more use of the driver; both the wrapper and the driver are kept and
    // released in TearDown.
    FaultInjectingDriver* driver = withFaults(makeSampleDriver(kCaseSensitive));
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);
    std::vector<std::string> before = itemsOf(tree);
    tree.setCurrentItem(1);
    // Only the next OpenDirectory fails, with EACCES. The open fails, and the listing, "+- a"
    // included, stays as it was.
    driver->faults.failOnce(DriverOp::OpenDirectory, EACCES);
    EXPECT_FALSE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree), before);
    // The fault was spent, so the same opening now succeeds.
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(tree.getItem(1), std::string("-- a"));
}

TEST_F(DirTreeTest, ASubdirectoryThatCannotBeProbedIsShownClosedAndOpensEmpty)
{
    MemoryDriver* volume = makeDriver(kCaseSensitive);
    volume->addDirectory("/a");
    volume->addDirectory("/b");
    FaultInjectingDriver* driver = withFaults(volume);
    // The root opens; the probe of a fails, that of b does not.
    driver->faults.failOnce(DriverOp::OpenDirectory, EACCES, 1);
    // The third argument 1 lets one OpenDirectory (the root's) pass before the planned failure
    // hits the probe of a.
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);
    // a could not be probed, so it is shown closed with "+-" as if it had subdirectories; b was
    // probed and has none, so it is a plain last child.
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "+- a", "`- b" }));

    tree.setCurrentItem(1);
    EXPECT_TRUE(tree.expandCurrent());
    // Opening a succeeds but finds no children; only its marker turns to "--".
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "-- a", "`- b" }));
}

TEST_F(DirTreeTest, ChangingDriverOrBaseRebuildsFromTheRoot)
{
    MemoryDriver* first = makeSampleDriver(kCaseSensitive);
    MemoryDriver* second = makeDriver(kCaseSensitive);
    second->addDirectory("/only");
    DirTree tree(first, nullptr, "/a/x", nullptr, emptyZone(), nullptr);

    EXPECT_TRUE(tree.setDriverAndPath(first, nullptr));
    EXPECT_EQ(currentPath(tree), "/a/x") << "unchanged driver and base: nothing happens";

    // A new driver and base rebuild the tree from the new root; the old path "/a/x" is not kept.
    EXPECT_TRUE(tree.setDriverAndPath(second, mountRoot(3).c_str()));
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ mountPath(3, "/"), "`- only" }));
    EXPECT_EQ(tree.getDriver(), second);
    EXPECT_EQ(tree.getBasePath(), mountRoot(3));
}

TEST_F(DirTreeTest, PlusAndMinusKeysWorkOnlyWithTheFocus)
{
    // A real zone so that the tree draws onto the memory screen.
    DirTree tree(makeSampleDriver(kCaseSensitive), nullptr, nullptr, nullptr, zoneOf(1, 1, 30, 10),
                 nullptr);
    tree.setCurrentItem(1);
    Evenement plus = keyEvent('+');
    tree.handleEvent(&plus);
    // Without the focus the key is left in the event (its kind stays kKey) for others to handle.
    EXPECT_EQ(tree.getItemCount(), 4u) << "no focus, no opening";
    EXPECT_EQ(plus.kind, Evenement::kKey);

    // The focus is taken and the tree drawn before the key, so line() can read the rows; a key
    // that is used has its event cleared to kNone.
    tree.takeFocus(kFocusThisOnly);
    tree.draw();
    tree.handleEvent(&plus);
    EXPECT_EQ(plus.kind, Evenement::kNone);
    EXPECT_EQ(tree.getItemCount(), 6u);
    EXPECT_EQ(line(2), "-- a");
    // With a open, B follows x and y, which is why x is drawn with "|-".
    EXPECT_EQ(line(3), "|  |- x");

    Evenement minus = keyEvent('-');
    tree.handleEvent(&minus);
    EXPECT_EQ(minus.kind, Evenement::kNone);
    EXPECT_EQ(tree.getItemCount(), 4u);
    EXPECT_EQ(line(2), "+- a");
    EXPECT_EQ(line(3), "|- B");
}

// The left button is 1 on Windows (4 on Linux), and the pause after a
// click that opens or closes is 300 ms there (100 ms on Linux).
TEST_F(DirTreeTest, AClickOnAMarkerOpensAndClosesAndBesideItOnlyMoves)
{
#ifdef _WIN32
    const int32_t left = 1;
    const int pause = 300;
#else
    const int32_t left = 4;
    const int pause = 100;
#endif
    // Stops the test if the toolkit's left button is not the value assumed above.
    ASSERT_EQ(kMouseButtonLeft, left);
    MemoryDriver* driver = makeDriver(kCaseSensitive);
    driver->addDirectory("/a/x/deep");
    driver->addDirectory("/a/y");
    // With the path "/a" the tree enters a without opening it; expandCurrent below opens a, the
    // current item.
    DirTree tree(driver, nullptr, "/a", nullptr, zoneOf(3, 2, 30, 10), nullptr);
    EXPECT_EQ(tree.getItem(1), std::string("+- a")) << "a path is entered, not opened";
    EXPECT_TRUE(tree.expandCurrent());
    tree.takeFocus(kFocusThisOnly);
    tree.draw();
    // Item 2 ("   +- x") shows on screen line 4, its marker in column 6.
    ASSERT_EQ(line(4), "     +- x");
    // Columns 5 and 7 lie on either side of the marker at column 6. A click there moves the
    // current item to 2 from wherever it was, and leaves the item count at 4 (nothing opened).
    for (int column : { 5, 7 }) {
        SCOPED_TRACE(column);
        tree.setCurrentItem(0);
        Evenement beside = mouseEvent(kMouseButtonLeft, column, 4);
        tree.handleContentMouse(&beside);
        EXPECT_EQ(tree.getCurrentIndex(), 2u);
        EXPECT_EQ(tree.getItemCount(), 4u);
    }
    // clock_.pauses sums the pauses in milliseconds: a click that only moves makes none.
    EXPECT_EQ(clock_.pauses, 0);

    Evenement onMarker = mouseEvent(kMouseButtonLeft, 6, 4);
    // A click on the marker opens x (one more item, marker "--") and pauses once.
    tree.handleContentMouse(&onMarker);
    EXPECT_EQ(tree.getItemCount(), 5u);
    EXPECT_EQ(line(4), "     -- x");
    EXPECT_EQ(clock_.pauses, pause);
    Evenement again = mouseEvent(kMouseButtonLeft, 6, 4);
    // The same click closes x again; a second pause is added.
    tree.handleContentMouse(&again);
    EXPECT_EQ(tree.getItemCount(), 4u);
    EXPECT_EQ(clock_.pauses, 2 * pause);
}

}  // namespace
