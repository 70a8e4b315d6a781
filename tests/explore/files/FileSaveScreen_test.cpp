// "Save as" of the editor by keys in the full-screen interface, over a FAT
// image made by mkfs.fat and filled by mtools to its last cluster: a text
// that no longer fits is refused, and the file keeps its bytes, as mtools
// and fsck.fat read them.
#include "explore/files/FileView.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "filesystems/fat/FAT_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/FatImages.h"
#include "support/MountTableFixture.h"
#include "support/MountedFat.h"
#include "support/TestPaths.h"
#include "support/TextInterfaceScreen.h"
#include "tui/screen/ScreenConstants.h"

namespace {

// Four clusters of 512 bytes, in lines.
std::string noteText()
{
    std::string text;
    for (int line = 0; text.size() < 2048; ++line)
        text += "line " + std::to_string(1000 + line) + " of the notes\n";
    text.resize(2047);
    return text + "\n";
}

// The "bytes free" that mdir reports at the end of its listing.
long long freeBytes(const std::string& image)
{
    std::string listing = mtoolsRun("mdir", image, "::/");
    size_t end = listing.rfind(" bytes free");
    if (end == std::string::npos)
        return -1;
    size_t start = listing.rfind('\n', end);
    std::string number;
    for (size_t i = start == std::string::npos ? 0 : start + 1; i < end; ++i)
        if (listing[i] >= '0' && listing[i] <= '9')
            number += listing[i];
    return number.empty() ? -1 : atoll(number.c_str());
}

class FileSaveScreenTest : public TextInterfaceScreenTest
{
protected:
    void SetUp() override
    {
        TextInterfaceScreenTest::SetUp();
        resetMountTable();
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat or mtools missing";
        input_.end();   // a test that misses a key fails instead of waiting
        input_.watch([this](int) { screens.push_back(screenText()); });
        image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, 12, 1024, "-s 1"));
        ASSERT_TRUE(putFatText(image, scratch.file("put.tmp"), "::/NOTES.TXT", noteText()));
        long long left = freeBytes(image);
        ASSERT_GT(left, 0);
        ASSERT_TRUE(putFatFile(image, scratch.file("fill.tmp"), "::/FILL.BIN", (size_t)left, 3));
        ASSERT_EQ(freeBytes(image), 0);
        fat = new MountedFat(image, 12);
        ASSERT_NE(fat->get(), nullptr);
    }
    void TearDown() override
    {
        resetMountTable();
        delete fat;
        TextInterfaceScreenTest::TearDown();
    }
    bool anyScreenShows(const std::string& text)
    {
        for (const std::string& screen : screens)
            if (screen.find(text) != std::string::npos)
                return true;
        return false;
    }

    ScratchDirectory scratch;
    std::string image;
    MountedFat* fat = nullptr;
    std::vector<std::string> screens;   // the screen each time a key was read
};

TEST_F(FileSaveScreenTest, TextThatNoLongerFitsLeavesTheFileAsItWas)
{
    input_.add("x");                    // one byte more than the four clusters
    input_.addKeyCode(kKeyF0 + 2);      // Save as
    input_.add("\r");                   // the file's own path, proposed
    input_.add("\r");                   // Ok of the error
    input_.addKeyCode(kKeyF0 + 10);
    input_.addKeyCode(kKeyRight);       // No: leave without saving
    input_.add("\r");
    viewOrEditFile(fat->get(), IO_Wrapper::kNotMounted, "/", "NOTES.TXT", true, ui_->getScreenArea());
    EXPECT_TRUE(input_.empty());
    EXPECT_TRUE(anyScreenShows("Error on writing file")) << (screens.empty() ? "" : screens.back());
    ASSERT_TRUE(fat->get()->flush());
    std::string output;
    EXPECT_EQ(0, fsckFat(image, &output)) << output;
    EXPECT_EQ(fatFileBytes(image, "::/NOTES.TXT"), noteText());
    EXPECT_EQ(freeBytes(image), 0);
}

}  // namespace
