// "Save as" of the file editor over an explored filesystem held in memory:
// in place when the size stays, rewritten otherwise, the questions before
// overwriting, and every failure reported with its own text.
#include "explore/files/FileView.h"

#include <cerrno>
#include <cstring>

#include "FileViewTest.h"
#include "explore/files/FileViewState.h"
#include "tui/editor/FenetreEdit.h"
#include "tui/editor/FullEditWithCursorSetting.h"

namespace {

// Zone given to the editor windows of these tests; its last two values are zero, and the tests
// reach the windows only through saveFileAs and handleEditCommand.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

// Every test starts with /dir/a.txt holding "old text" (8 bytes) on the mounted memory volume,
// with state pointing at it and an editor window over the same eight bytes, so the text and the
// recorded size start equal.
class FileSaveTest : public FileViewTest
{
protected:
    void SetUp() override
    {
        FileViewTest::SetUp();
        driver->addFile("/dir/a.txt", "old text");
        state.driver = driver;
        // The path carries the "//N" mount prefix, and the true flag records that;
        // NewFileIsCreatedAndBecomesTheViewedFile checks the same flag as pathHasMount.
        state.setPath(duplicateString((mounted + "/dir/a.txt").c_str()), true);
        // Eight is the length of "old text". A text of the same length is written in place
        // (WriteInPlace); any other length is rewritten through Write.
        state.size = 8;
        state.entryType = IO_DirEntry::kFileRegular;
        // The text "old text" has no line break, so the CRLF line end never reaches the saved
        // bytes, and the file holds exactly the editor's characters.
        window = new FenetreEdit(state.path, "old text", "\r\n", 1, true, kEditAllButtons, kNotPlaced);
    }
    void TearDown() override
    {
        delete window;
        FileViewTest::TearDown();
    }
    // Replaces the editor's first characters, as typing over them would.
    void typeOver(const char* text)
    {
        // Removing before inserting keeps the length. Typing "new" over "old text" removes three
        // characters and inserts three, giving "new text", still 8 bytes, so the in-place path is
        // taken.
        window->getEditor()->removeText(0, 0, 0, (uint32_t)strlen(text));
        window->getEditor()->insertText(text, 0, 0);
    }
    // Nothing is removed, so "longer " adds 7 bytes: "old text" becomes the 15-byte "longer old
    // text", which differs from the 8 recorded and forces a rewrite.
    void typeAtStart(const char* text) { window->getEditor()->insertText(text, 0, 0); }

    FileViewState state;
    FenetreEdit* window = nullptr;
};

TEST_F(FileSaveTest, SameFileSameSizeIsWrittenInPlace)
{
    typeOver("new");
    // The queued text is what the file choice dialog returns as the chosen destination.
    ui.queueText((mounted + "/dir/a.txt").c_str());
    EXPECT_TRUE(saveFileAs(window, &state));
    EXPECT_EQ(driver->content("/dir/a.txt"), "new text");
    // An in-place save makes exactly one WriteInPlace call and no plain Write call at all.
    EXPECT_EQ(driver->faults.calls(DriverOp::WriteInPlace), 1u);
    EXPECT_EQ(driver->faults.calls(DriverOp::Write), 0u);
    EXPECT_FALSE(window->getEditor()->isModified());
    EXPECT_EQ(ui.count("openQuestion"), 0u);   // its own file: no overwrite question
    EXPECT_EQ(ui.textsOf("openFileChoice"), std::vector<std::string>{ mounted + "/dir/a.txt" });
}

TEST_F(FileSaveTest, SameFileOtherSizeIsRewritten)
{
    typeAtStart("longer ");
    ui.queueText((mounted + "/dir/a.txt").c_str());
    EXPECT_TRUE(saveFileAs(window, &state));
    EXPECT_EQ(driver->content("/dir/a.txt"), "longer old text");
    EXPECT_EQ(driver->faults.calls(DriverOp::WriteInPlace), 0u);
    EXPECT_GE(driver->faults.calls(DriverOp::Write), 1u);
}

// The in-place write fails once with EIO. saveFileAs then rewrites the file, still returns true
// and opens no error box.
TEST_F(FileSaveTest, FailedWriteInPlaceFallsBackSilentlyToRewriting)
{
    typeOver("new");
    driver->faults.failOnce(DriverOp::WriteInPlace, EIO);
    ui.queueText((mounted + "/dir/a.txt").c_str());
    EXPECT_TRUE(saveFileAs(window, &state));
    EXPECT_EQ(driver->content("/dir/a.txt"), "new text");
    EXPECT_EQ(ui.count("openErrorMessage"), 0u);
}

TEST_F(FileSaveTest, WriteAndCloseFailuresAreReportedAndTheTextStaysModified)
{
    // The size and the former bytes are learnt first through an open and a
    // close for reading. Whatever fails, the file keeps its bytes.
    static const struct { DriverOp op; unsigned skip; const char* format; } cases[] = {
        { DriverOp::Write, 0, "Error on writing file" },
        { DriverOp::FileFlush, 0, "Error on writing file" },
        { DriverOp::FileClose, 1, "Error on closing file" },
        { DriverOp::Open, 1, "Error opening/creating file" },
        { DriverOp::Open, 0, "Error opening/creating file" },
        { DriverOp::Read, 0, "Error on reading file" },
    };
    // Each pass starts from an empty fault plan and call record. Because the file never changes,
    // typeAtStart lengthens the text by 7 more bytes on every pass (15, then 22, and so on), so it
    // never matches the 8-byte file and the rewrite path runs each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        typeAtStart("longer ");
        ui.clearCalls();
        driver->faults.clear();
        // The skip count lets that many matching calls through first. With a skip of 1, the Open
        // and FileClose of the reading step succeed and the failure hits the open or close used
        // for writing.
        driver->faults.failOnce(c.op, EIO, c.skip);
        std::string path = mounted + "/dir/a.txt";
        ui.queueText(path.c_str());
        EXPECT_FALSE(saveFileAs(window, &state));
        // failure() builds the expected text from the format, the chosen path and the driver's
        // wording of EIO.
        EXPECT_EQ(lastError(), failure(c.format, path.c_str(), EIO));
        // A failed save leaves the editor marked modified, so the text is not taken as saved.
        EXPECT_TRUE(window->getEditor()->isModified());
        EXPECT_EQ(driver->content("/dir/a.txt"), "old text");
    }
}

// The destination b.txt does not exist yet, and its first Write fails with ENOSPC.
TEST_F(FileSaveTest, NewFileWhoseWriteFailsIsNotLeftBehind)
{
    typeOver("new");
    std::string path = mounted + "/dir/b.txt";
    driver->faults.failOnce(DriverOp::Write, ENOSPC);
    ui.queueText(path.c_str());
    EXPECT_FALSE(saveFileAs(window, &state));
    EXPECT_EQ(lastError(), failure("Error on writing file", path.c_str(), ENOSPC));
    // The file created for the failed write is gone afterwards, and the viewed a.txt is untouched.
    EXPECT_FALSE(driver->exists("/dir/b.txt"));
    EXPECT_EQ(driver->content("/dir/a.txt"), "old text");
}

// A save to another path succeeds and moves state to that path, so later saves target b.txt.
TEST_F(FileSaveTest, NewFileIsCreatedAndBecomesTheViewedFile)
{
    typeOver("new");
    std::string path = mounted + "/dir/b.txt";
    ui.queueText(path.c_str());
    EXPECT_TRUE(saveFileAs(window, &state));
    EXPECT_EQ(driver->content("/dir/b.txt"), "new text");
    EXPECT_EQ(driver->content("/dir/a.txt"), "old text");
    // state.path now holds the chosen destination.
    EXPECT_STREQ(state.path, path.c_str());
    EXPECT_TRUE(state.pathHasMount);
}

// c.txt exists and differs from state.path, so the overwrite question is asked, unlike the save to
// the file's own path.
TEST_F(FileSaveTest, OtherExistingFileIsOverwrittenOnlyAfterYes)
{
    driver->addFile("/dir/c.txt", "other");
    typeOver("new");
    std::string path = mounted + "/dir/c.txt";
    ui.queueText(path.c_str());
    // No to the question: saveFileAs returns false and c.txt keeps its bytes.
    ui.queueAnswer(false);
    EXPECT_FALSE(saveFileAs(window, &state));
    EXPECT_EQ(driver->content("/dir/c.txt"), "other");
    EXPECT_EQ(ui.textsOf("openQuestion"),
              std::vector<std::string>{ "This file already exist. Do you want to overwrite it?" });

    ui.queueText(path.c_str());
    // The same choice answered Yes overwrites c.txt.
    ui.queueAnswer(true);
    EXPECT_TRUE(saveFileAs(window, &state));
    EXPECT_EQ(driver->content("/dir/c.txt"), "new text");
}

TEST_F(FileSaveTest, CancelledChoiceSavesNothing)
{
    typeOver("new");
    // A null text stands for a cancelled dialog: nothing is written, and the text stays modified.
    ui.queueText(nullptr);
    EXPECT_FALSE(saveFileAs(window, &state));
    EXPECT_EQ(driver->content("/dir/a.txt"), "old text");
    EXPECT_TRUE(window->getEditor()->isModified());
}

// state.driver points at the read-only driver during the whole test, yet the second save succeeds.
// The drive of the chosen destination decides the refusal, not the drive being viewed.
TEST_F(FileSaveTest, ReadOnlyExploredDriverIsRefusedAsDestination)
{
    MemoryDriver* readOnly = new MemoryDriver(1);
    readOnly->addFile("/a.txt", "old text");
    uint32_t number = IO_Wrapper::mount(readOnly, false);
    char* mountPath = IO_Wrapper::makeMountPath(number);
    std::string path = std::string(mountPath) + "/a.txt";
    // makeMountPath returns allocated text, released with free once copied.
    free(mountPath);
    state.driver = readOnly;
    state.setPath(duplicateString(path.c_str()), true);
    typeOver("new");
    ui.queueText(path.c_str());
    EXPECT_FALSE(saveFileAs(window, &state));
    // The refusal comes before any write, so the read-only file keeps "old text".
    EXPECT_EQ(lastError(), "Chosen destination is on a read-only drive.");
    EXPECT_EQ(readOnly->content("/a.txt"), "old text");
    // Another drive takes the text.
    ui.queueText((mounted + "/dir/d.txt").c_str());
    EXPECT_TRUE(saveFileAs(window, &state));
    EXPECT_EQ(driver->content("/dir/d.txt"), "new text");
    // The mount table is reset before the driver is released, as the fixture's TearDown does.
    resetMountTable();
    readOnly->release();
}

TEST_F(FileSaveTest, UnmountedDriverIsReachableWhileTheDialogRuns)
{
    // The fixture's mount is removed, and the path is set without a mount prefix (flag false). The
    // dialog can then reach the driver only through the special mount.
    resetMountTable();
    state.setPath(duplicateString("/dir/a.txt"), false);
    typeOver("new");
    char* special = IO_Wrapper::makeMountPath(IO_Wrapper::kSpecialMount);
    std::string path = std::string(special) + "/dir/a.txt";
    free(special);
    ui.queueText(path.c_str());
    EXPECT_TRUE(saveFileAs(window, &state));
    // The dialog proposes the viewed file under the special mount path.
    EXPECT_EQ(ui.textsOf("openFileChoice"), std::vector<std::string>{ path });
    EXPECT_EQ(driver->content("/dir/a.txt"), "new text");
    // The special mount is gone once the dialog is over.
    EXPECT_EQ(IO_Wrapper::getMountedDriver(IO_Wrapper::kSpecialMount), nullptr);
}

// Closing a modified text first asks whether to save it. After Yes, the rewrite fails with ENOSPC,
// so the handler returns false and the window stays open.
TEST_F(FileSaveTest, CloseAfterYesStaysOpenWhenTheSaveFails)
{
    typeAtStart("longer ");
    std::string path = mounted + "/dir/a.txt";
    driver->faults.failOnce(DriverOp::Write, ENOSPC);
    ui.queueAnswer(true);
    ui.queueText(path.c_str());
    int32_t command = kEditCommandClose;
    EXPECT_FALSE(handleEditCommand(&command, window, &state));
    // The handler clears the command it consumed.
    EXPECT_EQ(command, 0);
    EXPECT_EQ(ui.textsOf("openQuestion"),
              std::vector<std::string>{ "File has been modified without being saved.\n"
                                        "Do you want to save it before exiting?" });
    EXPECT_EQ(lastError(), failure("Error on writing file", path.c_str(), ENOSPC));

    // No closes without saving; an unmodified text closes without asking.
    ui.clearCalls();
    // Answering No closes the window without saving: the Open count is unchanged, so no file was
    // opened.
    ui.queueAnswer(false);
    unsigned opens = driver->faults.calls(DriverOp::Open);
    command = kEditCommandClose;
    EXPECT_TRUE(handleEditCommand(&command, window, &state));
    EXPECT_EQ(driver->faults.calls(DriverOp::Open), opens);
    // setSaved marks the text unmodified, so the next close asks nothing.
    window->getEditor()->setSaved();
    ui.clearCalls();
    command = kEditCommandClose;
    EXPECT_TRUE(handleEditCommand(&command, window, &state));
    EXPECT_EQ(ui.count("openQuestion"), 0u);
}

TEST_F(FileSaveTest, YesSavesAndCloses)
{
    typeOver("new");
    // Yes to the closing question, followed by a successful save, makes the close go through.
    ui.queueAnswer(true);
    ui.queueText((mounted + "/dir/a.txt").c_str());
    int32_t command = kEditCommandClose;
    EXPECT_TRUE(handleEditCommand(&command, window, &state));
    EXPECT_EQ(driver->content("/dir/a.txt"), "new text");
}

}  // namespace
