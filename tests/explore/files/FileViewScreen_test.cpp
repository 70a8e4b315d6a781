// The whole file view in the full-screen interface, over the memory screen
// and given keys: the search dialogs of the editor and of the hexadecimal
// window, and the close of an unchanged file.
#include "explore/files/FileView.h"

#include <string>
#include <vector>

#include "imaging/io/IO_Wrapper.h"
#include "support/TextInterfaceScreen.h"
#include "support/ToyFilesystem.h"

namespace {

class FileViewScreenTest : public TextInterfaceScreenTest
{
protected:
    void SetUp() override
    {
        TextInterfaceScreenTest::SetUp();
        input_.end();   // a test that misses a key fails instead of waiting
        input_.watch([this](int) { screens.push_back(screenText()); });
    }
    bool view(const char* name, bool editable)
    {
        return viewOrEditFile(toy.driver, IO_Wrapper::kNotMounted, "/", name, editable, ui_->getScreenArea());
    }
    bool anyScreenShows(const std::string& text)
    {
        for (const std::string& screen : screens)
            if (screen.find(text) != std::string::npos)
                return true;
        return false;
    }

    ToyVolume toy{ 256, 1 };
    std::vector<std::string> screens;   // the screen each time a key was read
};

TEST_F(FileViewScreenTest, EditorSearchFindsTheTextAndAnUnchangedTextClosesAtOnce)
{
    toy.driver->addFile("/t.txt", "one\ntwo\nthree\n");
    input_.addKeyCode(kKeyF0 + 4);
    input_.add("three\r");
    // What the search's look for Escape finds after each line without it.
    input_.addPause();
    input_.addPause();
    input_.addKeyCode(kKeyF0 + 10);
    EXPECT_FALSE(view("t.txt", true));
    EXPECT_TRUE(input_.empty());
    EXPECT_TRUE(anyScreenShows("Please give text to search for:"));
    EXPECT_TRUE(anyScreenShows("Do not take case into account"));
    EXPECT_TRUE(anyScreenShows("Search from beginning"));
    // The last key, F10, was read with the cursor after the found text.
    ASSERT_FALSE(screens.empty());
    EXPECT_NE(screens.back().find("L3:C6"), std::string::npos) << screens.back();
    EXPECT_FALSE(toy.driver->hasOpenObjects());
}

TEST_F(FileViewScreenTest, ByteSearchDialogSearchesAndAnUnchangedViewClosesAtOnce)
{
    std::string content(300, 'a');
    content[0] = 0;
    content[200] = 'x';
    toy.driver->addFile("/b.bin", content);
    input_.addKeyCode(kKeyF0 + 6);
    input_.add("78\r");
    input_.addPause();
    input_.addKeyCode(kKeyF0 + 10);
    EXPECT_FALSE(view("b.bin", true));
    EXPECT_TRUE(input_.empty());
    EXPECT_TRUE(anyScreenShows("Please give hexadecimal values to search for:"));
    EXPECT_FALSE(toy.driver->hasOpenObjects());
}

}  // namespace
