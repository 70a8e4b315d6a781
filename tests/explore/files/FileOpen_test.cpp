// Opening a file of an explored filesystem for viewing: texts go to the
// editor with their line end and lines, binary content and entries that are
// not files to the hexadecimal window, and failures are shown once.
#include "explore/files/FileView.h"

#include <cstring>

#include "FileViewTest.h"
#include "explore/files/FileViewState.h"
#include "support/ToyFilesystem.h"
#include "tui/editor/FenetreBinView.h"
#include "tui/editor/FenetreEdit.h"
#include "tui/editor/FullEditWithCursorSetting.h"

namespace {

const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

class FileOpenTest : public FileViewTest
{
protected:
    // After an open, the window that was made is set. The other pointer stays null, and both stay
    // null on failure.
    struct T_Opened
    {
        FenetreBinView* hex;
        FenetreEdit* edit;
    };
    T_Opened open(const char* directory, const char* name, bool editable)
    {
        T_Opened opened = { nullptr, nullptr };
        // IO_Wrapper::kNotMounted means no mount prefix in the state's path.
        openFileWindow(toy.driver, IO_Wrapper::kNotMounted, directory, name, editable, kNotPlaced,
                       kFileViewHexButtons, &opened.hex, kFileViewEditButtons, &opened.edit, &state);
        return opened;
    }
    void close(T_Opened opened)
    {
        // Deleting null does nothing, so only the window that exists is freed. Then the state's
        // file is closed.
        delete opened.hex;
        delete opened.edit;
        state.closeFile();
    }

    // gtest builds a new fixture per test, so files added in one test never reach another.
    ToyVolume toy{ 256, 1 };
    FileViewState state;
};

// The state's path: the directory joined with the name by the host's
// separator, after the mount path of the volume ("//7" on Linux, "7:" on
// Windows).
#ifdef _WIN32
const char* const kRootFilePath = "/\\t.txt";
const char* const kMountedFilePath = "7:/d\\t.txt";
#else
const char* const kRootFilePath = "/t.txt";
const char* const kMountedFilePath = "//7/d/t.txt";
#endif

TEST_F(FileOpenTest, TextGoesToTheEditorWithItsLinesAndTheFileIsClosed)
{
    // Mixed CRLF and LF still show \r\n and four lines. Text without a separator is one line, and
    // empty text is one empty line.
    static const struct { const char* content; const char* shownLineEnd; size_t lines; } cases[] = {
        { "one\r\ntwo\r\nthree\nfour", "\r\n", 4 },
        { "one line", "\r\n", 1 },     // the toy's separator
        { "", "\r\n", 1 },             // one empty line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.content)));
        // The file is added and removed on each pass, so every case opens a fresh /t.txt.
        toy.driver->addFile("/t.txt", c.content);
        T_Opened opened = open("/", "t.txt", true);
        ASSERT_NE(opened.edit, nullptr);
        EXPECT_EQ(opened.hex, nullptr);
        EXPECT_EQ(opened.edit->getEditor()->getLineCount(), c.lines);
        char* text = opened.edit->getEditor()->getText();
        // The text comes back byte for byte, with mixed line ends kept.
        EXPECT_STREQ(text, c.content);
        // getText returns a malloc'd copy, which the caller frees.
        free(text);
        // A text file is read whole and closed: the state keeps no file and the toy has no open
        // object.
        EXPECT_EQ(state.file, nullptr);
        EXPECT_STREQ(state.path, kRootFilePath);
        EXPECT_FALSE(toy.driver->hasOpenObjects());
        close(opened);
        toy.driver->removeFile("/t.txt");
    }
}

TEST_F(FileOpenTest, BellInTheFirstKilobyteGoesToTheHexadecimalWindow)
{
    std::string content(3000, 'x');
    // Byte 7 at offset 100 lies within the first kilobyte, which sends all 3000 bytes to the hex
    // window.
    content[100] = 7;
    toy.driver->addFile("/bin.txt", content);
    T_Opened opened = open("/", "bin.txt", true);
    ASSERT_NE(opened.hex, nullptr);
    EXPECT_EQ(opened.edit, nullptr);
    EXPECT_EQ(opened.hex->getView()->getContentSize(), 3000u);
    EXPECT_TRUE(opened.hex->getView()->isEditable());
    // The window reads and writes it: the file stays open in the state.
    EXPECT_NE(state.file, nullptr);
    close(opened);
}

TEST_F(FileOpenTest, MountedDriverShowsTheMountPathInTheState)
{
    toy.driver->addDirectory("/d");
    toy.driver->addFile("/d/t.txt", "text");
    T_Opened opened = { nullptr, nullptr };
    // Mount number 7 gives the state a path with the mount prefix. editable false gives an editor
    // that cannot write.
    openFileWindow(toy.driver, 7, "/d", "t.txt", false, kNotPlaced, kFileViewHexButtons, &opened.hex,
                   kFileViewEditButtons, &opened.edit, &state);
    ASSERT_NE(opened.edit, nullptr);
    EXPECT_STREQ(state.path, kMountedFilePath);
    EXPECT_TRUE(state.pathHasMount);
    EXPECT_FALSE(opened.edit->getEditor()->isEditable());
    close(opened);
}

TEST_F(FileOpenTest, MissingDirectoryOrNameIsReportedAndNothingIsShown)
{
    T_Opened opened = open("/none", "t.txt", true);
    EXPECT_EQ(opened.hex, nullptr);
    EXPECT_EQ(opened.edit, nullptr);
    // rfind(text, 0) == 0 checks that the message starts with text.
    EXPECT_EQ(lastError().rfind("Unable to enter directory /none:", 0), 0u) << lastError();

    opened = open("/", "absent.txt", true);
    EXPECT_EQ(opened.hex, nullptr);
    EXPECT_EQ(opened.edit, nullptr);
    EXPECT_EQ(lastError().rfind("Error opening/creating file absent.txt:", 0), 0u) << lastError();
    // Failed opens leave no object open on the toy.
    EXPECT_FALSE(toy.driver->hasOpenObjects());
}

TEST_F(FileOpenTest, ReadOnlyDriverGivesAViewerThatCannotWrite)
{
    // The read-only driver wins over editable true. The 100 zero bytes go to a hex window that
    // cannot write. The flag is restored at the end.
    toy.driver->readOnly = true;
    std::string content(100, 0);
    toy.driver->addFile("/zero.bin", content);
    T_Opened opened = open("/", "zero.bin", true);
    ASSERT_NE(opened.hex, nullptr);
    EXPECT_FALSE(opened.hex->getView()->isEditable());
    close(opened);
    toy.driver->readOnly = false;
}

}  // namespace
