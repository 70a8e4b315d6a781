// Tests of the directory tree: drawing of the branches, opening, closing,
// walking by name and by path, keys and clicks, and a real FAT volume
// walked by directory identifiers.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChooserScreenTest.h"
#include "explore/windows/DirTree.h"
#include "filesystems/fat/FAT_Driver.h"
#include "support/FatImages.h"
#include "support/MountedFat.h"
#include "support/TestPaths.h"

namespace {

std::vector<std::string> itemsOf(const DirTree& tree)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < tree.getItemCount(); ++i)
        texts.push_back(tree.getItem(i));
    return texts;
}

std::string currentPath(DirTree& tree)
{
    char* path = tree.getCurrentPath();
    std::string text = path != nullptr ? path : "(null)";
    free(path);
    return text;
}

class DirTreeTest : public ChooserScreenTest
{
protected:
    // a/{x,y}, B and c: a has subdirectories, B and c none.
    MemoryDriver* makeSampleDriver(unsigned capabilities)
    {
        MemoryDriver* driver = makeDriver(capabilities);
        driver->addDirectory("/a/x");
        driver->addDirectory("/a/y");
        driver->addDirectory("/B");
        driver->addDirectory("/c");
        driver->addFile("/file.txt", "not a directory");
        return driver;
    }
};

TEST_F(DirTreeTest, RootShowsSortedChildrenWithTheirMarkers)
{
    bool failed = true;
    DirTree tree(makeSampleDriver(kCaseSensitive), &failed, nullptr, nullptr, emptyZone(), nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "+- a", "|- B", "`- c" }));
    EXPECT_EQ(tree.getCurrentIndex(), 0u);
    EXPECT_EQ(currentPath(tree), "/");
}

TEST_F(DirTreeTest, NamesDifferingOnlyByCaseStandInByteOrder)
{
    MemoryDriver* driver = makeDriver(kCaseSensitive);
    for (const char* name : { "/b", "/a", "/B", "/A0" })
        driver->addDirectory(name);
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "|- a", "|- A0", "|- B", "`- b" }));
}

TEST_F(DirTreeTest, OpeningDrawsConnectorsDownToLaterSiblings)
{
    MemoryDriver* driver = makeDriver(kCaseSensitive);
    driver->addDirectory("/a/x/deep");
    driver->addDirectory("/a/y");
    driver->addDirectory("/z/last/w");
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);

    tree.setCurrentItem(1);
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "-- a", "|  +- x", "|  `- y", "+- z" }));

    tree.setCurrentItem(2);
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree)[3], "|  |  `- deep");
    EXPECT_EQ(currentPath(tree), "/a/x");

    // The last child of the root has nothing below it to join.
    tree.setCurrentItem(5);
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree)[5], "-- z");
    EXPECT_EQ(itemsOf(tree)[6], "   +- last");
    tree.setCurrentItem(6);
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree)[6], "   -- last");
    EXPECT_EQ(itemsOf(tree)[7], "      `- w");
    tree.setCurrentItem(7);
    EXPECT_EQ(currentPath(tree), "/z/last/w");
}

TEST_F(DirTreeTest, ClosingRemovesTheSubtreeAndRootAndLeavesStay)
{
    DirTree tree(makeSampleDriver(kCaseSensitive), nullptr, nullptr, nullptr, emptyZone(), nullptr);
    std::vector<std::string> closed = itemsOf(tree);

    tree.collapseCurrent();  // the root
    EXPECT_EQ(itemsOf(tree), closed);
    tree.setCurrentItem(2);  // B, a leaf
    tree.collapseCurrent();
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree), closed);

    tree.setCurrentItem(1);
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(tree.getItemCount(), 6u);
    EXPECT_TRUE(tree.expandCurrent()) << "opening an open item reports success";
    EXPECT_EQ(tree.getItemCount(), 6u);
    tree.collapseCurrent();
    EXPECT_EQ(itemsOf(tree), closed);
}

TEST_F(DirTreeTest, EnteringNamesWalksDownAndUp)
{
    MemoryDriver* driver = makeSampleDriver(kCaseSensitive);
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);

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
    EXPECT_FALSE(tree.enterDirectory("A"));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    EXPECT_FALSE(tree.enterDirectory("x")) << "a grandchild is no child";
    EXPECT_EQ(currentPath(tree), "/");
}

TEST_F(DirTreeTest, ACaseIgnoringDriverFindsANameInAnotherCase)
{
    DirTree tree(makeSampleDriver(kCaseIgnoring), nullptr, nullptr, nullptr, emptyZone(), nullptr);
    EXPECT_TRUE(tree.enterDirectory("A"));
    EXPECT_EQ(currentPath(tree), "/a");
    EXPECT_FALSE(tree.enterDirectory("b"));
    EXPECT_TRUE(tree.enterDirectory("X"));
    EXPECT_EQ(currentPath(tree), "/a/x");
}

TEST_F(DirTreeTest, SetPathOnAMountedTreeEntersTheComponentsAfterTheBase)
{
    MemoryDriver* driver = makeSampleDriver(kCaseSensitive);
    bool failed = true;
    DirTree tree(driver, &failed, "//0/a/x", "//0", emptyZone(), nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(tree.getItem(0), std::string("//0/"));
    EXPECT_EQ(currentPath(tree), "//0/a/x");

    struct Case { const char* path; bool ok; const char* current; };
    const Case cases[] = {
        { "//0", true, "//0/" },
        { "//0/", true, "//0/" },
        { "//0//a//y/", true, "//0/a/y" },
        { "/a", true, "//0/a" },           // a driver path without the base
        { "//0/a/missing", false, "//0/a" },
        { "//01/a", false, "//0/" },       // not under this base: "/01/a" is tried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(tree.setPath(c.path), c.ok);
        EXPECT_EQ(currentPath(tree), c.current);
    }
}

TEST_F(DirTreeTest, SetPathWithoutPathOpensTheDriversCurrentDirectory)
{
    MemoryDriver* driver = makeSampleDriver(kCaseSensitive);
    ASSERT_TRUE(driver->changeDirectory("/a/y"));
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);
    EXPECT_TRUE(tree.setPath(nullptr));
    EXPECT_EQ(currentPath(tree), "/a/y");

    driver->setCurrentDirectoryText("");
    EXPECT_FALSE(tree.setPath(""));
    EXPECT_EQ(tree.getItemCount(), 0u);
    EXPECT_EQ(tree.getCurrentPath(), nullptr);
}

TEST_F(DirTreeTest, AnUnopenableDirectoryKeepsItsMarkerAndTheTree)
{
    MemoryDriver* driver = makeSampleDriver(kCaseSensitive);
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);
    std::vector<std::string> before = itemsOf(tree);
    tree.setCurrentItem(1);
    driver->faults.failOnce(DriverOp::OpenDirectory, EACCES);
    EXPECT_FALSE(tree.expandCurrent());
    EXPECT_EQ(itemsOf(tree), before);
    EXPECT_TRUE(tree.expandCurrent());
    EXPECT_EQ(tree.getItem(1), std::string("-- a"));
}

TEST_F(DirTreeTest, ASubdirectoryThatCannotBeProbedIsShownClosedAndOpensEmpty)
{
    MemoryDriver* driver = makeDriver(kCaseSensitive);
    driver->addDirectory("/a");
    driver->addDirectory("/b");
    // The root opens; the probe of a fails, that of b does not.
    driver->faults.failOnce(DriverOp::OpenDirectory, EACCES, 1);
    DirTree tree(driver, nullptr, nullptr, nullptr, emptyZone(), nullptr);
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "+- a", "`- b" }));

    tree.setCurrentItem(1);
    EXPECT_TRUE(tree.expandCurrent());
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

    EXPECT_TRUE(tree.setDriverAndPath(second, "//3"));
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "//3/", "`- only" }));
    EXPECT_EQ(tree.getDriver(), second);
    EXPECT_STREQ(tree.getBasePath(), "//3");
}

TEST_F(DirTreeTest, PlusAndMinusKeysWorkOnlyWithTheFocus)
{
    DirTree tree(makeSampleDriver(kCaseSensitive), nullptr, nullptr, nullptr, zoneOf(1, 1, 30, 10),
                 nullptr);
    tree.setCurrentItem(1);
    Evenement plus = keyEvent('+');
    tree.handleEvent(&plus);
    EXPECT_EQ(tree.getItemCount(), 4u) << "no focus, no opening";
    EXPECT_EQ(plus.kind, Evenement::kKey);

    tree.takeFocus(kFocusThisOnly);
    tree.draw();
    tree.handleEvent(&plus);
    EXPECT_EQ(plus.kind, Evenement::kNone);
    EXPECT_EQ(tree.getItemCount(), 6u);
    EXPECT_EQ(line(2), "-- a");
    EXPECT_EQ(line(3), "|  |- x");

    Evenement minus = keyEvent('-');
    tree.handleEvent(&minus);
    EXPECT_EQ(minus.kind, Evenement::kNone);
    EXPECT_EQ(tree.getItemCount(), 4u);
    EXPECT_EQ(line(2), "+- a");
    EXPECT_EQ(line(3), "|- B");
}

TEST_F(DirTreeTest, AClickOnAMarkerOpensAndClosesAndBesideItOnlyMoves)
{
    MemoryDriver* driver = makeDriver(kCaseSensitive);
    driver->addDirectory("/a/x/deep");
    driver->addDirectory("/a/y");
    DirTree tree(driver, nullptr, "/a", nullptr, zoneOf(3, 2, 30, 10), nullptr);
    EXPECT_EQ(tree.getItem(1), std::string("+- a")) << "a path is entered, not opened";
    EXPECT_TRUE(tree.expandCurrent());
    tree.takeFocus(kFocusThisOnly);
    tree.draw();
    // Item 2 ("   +- x") shows on screen line 4, its marker in column 6.
    ASSERT_EQ(line(4), "     +- x");
    for (int column : { 5, 7 }) {
        SCOPED_TRACE(column);
        tree.setCurrentItem(0);
        Evenement beside = mouseEvent(kMouseButtonLeft, column, 4);
        tree.handleContentMouse(&beside);
        EXPECT_EQ(tree.getCurrentIndex(), 2u);
        EXPECT_EQ(tree.getItemCount(), 4u);
    }
    EXPECT_EQ(clock_.pauses, 0);

    Evenement onMarker = mouseEvent(kMouseButtonLeft, 6, 4);
    tree.handleContentMouse(&onMarker);
    EXPECT_EQ(tree.getItemCount(), 5u);
    EXPECT_EQ(line(4), "     -- x");
    EXPECT_EQ(clock_.pauses, 100);
    Evenement again = mouseEvent(kMouseButtonLeft, 6, 4);
    tree.handleContentMouse(&again);
    EXPECT_EQ(tree.getItemCount(), 4u);
    EXPECT_EQ(clock_.pauses, 200);
}

TEST_F(DirTreeTest, AFatVolumeIsWalkedByDirectoryIdentifiers)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat and mtools are needed";
    ScratchDirectory scratch;
    std::string image = scratch.file("tree.img");
    ASSERT_TRUE(makeFatImage(image, 16, 8192, "-s 1"));
    bool ok = false;
    mtoolsRun("mmd", image, "::/Docs ::/Docs/Old ::/Docs/New ::/Docs/New/Deep ::/apps", &ok);
    ASSERT_TRUE(ok);
    MountedFat fat(image, 16, true);
    ASSERT_NE(fat.get(), nullptr);
    ASSERT_NE(fat.get()->getCapabilities() & kCapDirectoryIdentifiers, 0u);

    DirTree tree(fat.get(), nullptr, "/DOCS/new/deep", nullptr, emptyZone(), nullptr);
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "|- APPS", "-- Docs", "   -- New",
                                                        "   |  `- Deep", "   `- Old" }));
    EXPECT_EQ(currentPath(tree), "/Docs/New/Deep");
    tree.setCurrentItem(2);
    tree.collapseCurrent();
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "|- APPS", "+- Docs" }));
    tree.setCurrentItem(0);
    EXPECT_TRUE(tree.enterDirectory("docs"));
    EXPECT_TRUE(tree.enterDirectory("old"));
    EXPECT_EQ(currentPath(tree), "/Docs/Old");
}

}  // namespace
