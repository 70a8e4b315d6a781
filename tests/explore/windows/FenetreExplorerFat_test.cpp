// The explorer window over a FAT image made by the Linux tools.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExplorerWindowTest.h"
#include "explore/script/DirListing.h"
#include "explore/windows/FenetreExplorer.h"
#include "filesystems/fat/FAT_Driver.h"
#include "support/FatImages.h"
#include "support/MountedFat.h"
#include "support/TestPaths.h"
#include "tui/widgets/Ligne.h"

namespace {

class FenetreExplorerFat : public FenetreExplorerTest
{
protected:
    void SetUp() override
    {
        FenetreExplorerTest::SetUp();
        // A skip in SetUp skips the test body, but TearDown still runs; fat is then still nullptr,
        // and deleting nullptr does nothing.
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat or mtools missing";
        image = scratch.file("fat.img");
        // A 16-bit FAT image.
        ASSERT_TRUE(makeFatImage(image, 16, 32768));
        bool ok = false;
        mtoolsRun("mmd", image, "::/SUB", &ok);
        ASSERT_TRUE(ok);
        // A 3000-byte FILE.BIN inside SUB, so the subdirectory lists a file beside "..".
        ASSERT_TRUE(putFatFile(image, scratch.file("seed.bin"), "::/SUB/FILE.BIN", 3000, 1));
        // fat is deleted in TearDown before FenetreExplorerTest::TearDown releases the fixture's
        // drivers.
        fat = new MountedFat(image, 16, true);
        ASSERT_NE(fat->get(), nullptr);
    }
    void TearDown() override
    {
        delete fat;
        FenetreExplorerTest::TearDown();
    }

    ScratchDirectory scratch;
    std::string image;
    MountedFat* fat = nullptr;
};

TEST_F(FenetreExplorerFat, EnterOnDotDotGoesUpAndDotIsNotListed)
{
    FenetreExplorer* window = makeExplorer(fat->get());
    window->draw();
    focusTable(*window);
    ASSERT_TRUE(window->goToPath("/SUB"));
    // The FAT directory lists ".." but not "."; the name column shows "FILE" without its
    // extension, and ".." shows "<DIR>" as its size.
    EXPECT_EQ(column(*window, kRowName), (std::vector<std::string>{ "..", "FILE" }));
    EXPECT_EQ(column(*window, kRowSize)[0], "<DIR>");

    // ".." is selected by pattern, then chosen as Enter in the table would choose it.
    window->selectByPattern("..", false, false);
    Evenement enter = commandEvent(FenetreExplorer::kCommandFileChosen);
    window->handleEvent(&enter);
    EXPECT_EQ(shownDirectory(*window), "/");
    EXPECT_STREQ(window->getPathLine()->getText(), "/");
    // The root lists only SUB: it has no ".." entry.
    EXPECT_EQ(column(*window, kRowName), std::vector<std::string>{ "SUB" });
    delete window;
}

}  // namespace
