// The directory tree over a FAT volume made by the Linux tools, walked by
// directory identifiers.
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

class DirTreeFat : public ChooserScreenTest
{
};

// The volume comes from mkfs.fat and mtools, so the test is skipped where those tools are missing
// rather than failed.
TEST_F(DirTreeFat, AFatVolumeIsWalkedByDirectoryIdentifiers)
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
    // The FAT driver must offer directory identifiers, or the walk checked below would take the
    // path-based route instead.
    ASSERT_NE(fat.get()->getCapabilities() & kCapDirectoryIdentifiers, 0u);

    // The start path is spelled in other cases than the stored names, yet the tree opens each
    // directory on the way with its siblings ("Old"), and the current path comes back in the
    // stored spelling.
    DirTree tree(fat.get(), nullptr, "/DOCS/new/deep", nullptr, emptyZone(), nullptr);
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "|- apps", "-- Docs", "   -- New",
                                                        "   |  `- Deep", "   `- Old" }));
    EXPECT_EQ(currentPath(tree), "/Docs/New/Deep");
    // Item 2 is "-- Docs"; closing it drops its three descendants, and its marker turns to "+-".
    tree.setCurrentItem(2);
    tree.collapseCurrent();
    EXPECT_EQ(itemsOf(tree), (std::vector<std::string>{ "/", "|- apps", "+- Docs" }));
    tree.setCurrentItem(0);
    // From the root, the lowercase names "docs" and "old" are both found on this volume.
    EXPECT_TRUE(tree.enterDirectory("docs"));
    EXPECT_TRUE(tree.enterDirectory("old"));
    EXPECT_EQ(currentPath(tree), "/Docs/Old");
}

}  // namespace
