// The commands of the file editor and of the hexadecimal window that go
// through the user interface: help, go to a line or byte, save and close of
// the hexadecimal view with its failures.
#include "explore/files/FileView.h"

#include <cerrno>
#include <cstring>

#include "FileViewTest.h"
#include "explore/files/FileViewState.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "support/EditorKeys.h"
#include "tui/editor/FenetreBinView.h"
#include "tui/editor/FenetreEdit.h"
#include "tui/editor/FullEditWithCursorSetting.h"

namespace {

// Zone for the editor window built directly in EditorGoesToTheLineGivenFromOne; its last two
// values are zero.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

class FileViewCommandsTest : public FileViewTest
{
protected:
    void SetUp() override
    {
        FileViewTest::SetUp();
        state.driver = driver;
        // Each key read records the screen as it was then; screens.size() therefore counts the
        // keys read.
        input_.watch([this](int) { screens.push_back(screenText()); });
    }
    void TearDown() override
    {
        // Closes the hexadecimal tests' file, which is held in state.file.
        state.closeFile();   // before the driver goes
        FileViewTest::TearDown();
    }
    // The hexadecimal window over /DATA.BIN, opened for writing in place.
    FenetreBinView* openHexWindow(const std::string& content)
    {
        driver->addFile("/DATA.BIN", content);
        state.file = driver->openFile("/DATA.BIN", kOpenRewrite, nullptr, nullptr);
        EXPECT_NE(state.file, nullptr);
        state.size = content.size();
        FenetreBinView* window = new FenetreBinView("/DATA.BIN", state.file, content.size(), nullptr, true,
                                                    kFileViewHexButtons, zoneOf(1, 1, 80, 24));
        window->takeFocus(kFocusLastFocused);
        window->draw();
        return window;
    }
    // Every handler must consume its command; each run expects it back as 0. The result tells
    // whether the window closes.
    bool run(int32_t command, FenetreBinView* window)
    {
        int32_t held = command;
        bool closing = handleBinViewCommand(&held, window, &state);
        EXPECT_EQ(held, 0);
        return closing;
    }
    bool run(int32_t command, FenetreEdit* window)
    {
        int32_t held = command;
        bool closing = handleEditCommand(&held, window, &state);
        EXPECT_EQ(held, 0);
        return closing;
    }

    FileViewState state;
    std::vector<std::string> screens;   // the screen each time a key was read
};

TEST_F(FileViewCommandsTest, HexSaveReportsASeekFailureThenCloseWritesAfterYes)
{
    FenetreBinView* window = openHexWindow(std::string(100, 'a'));
    // The digits 4 and 1 write byte 0x41, an 'A', over the first 'a'.
    press(*window->getView(), '4');
    press(*window->getView(), '1');
    ASSERT_TRUE(window->getView()->isModified());

    // The next Seek fails once, so the save reports the error and stops.
    driver->faults.failOnce(DriverOp::Seek, EIO);
    input_.add("\r");   // the error box's Ok
    EXPECT_FALSE(run(kBinCommandSave, window));
    EXPECT_TRUE(input_.empty());
    // Only one key was read, the Ok of the error box, so only one screen was recorded.
    ASSERT_EQ(screens.size(), 1u);
    // The expected message is built the way the fixture's failure() builds it: set the error code,
    // read the driver's text, then clear it.
    driver->errorCode = EIO;
    std::string expected = std::string("Error on seeking into file: ") + driver->getErrorText() + ".";
    driver->clearError();
    EXPECT_NE(screens[0].find(expected), std::string::npos) << screens[0];
    EXPECT_TRUE(window->getView()->isModified());
    // The failed save left nothing written and the view still modified.
    EXPECT_FALSE(state.written);

    input_.add("\r");   // Yes, the default of the closing question
    // On close, the view is still modified, so the question is asked. Yes saves it and sets
    // state.written.
    EXPECT_TRUE(run(kBinCommandClose, window));
    EXPECT_TRUE(input_.empty());
    EXPECT_TRUE(state.written);
    // Only the first byte changed: "A" followed by 99 'a'.
    EXPECT_EQ(driver->content("/DATA.BIN"), "A" + std::string(99, 'a'));
    delete window;
}

// A close with no change asks nothing, writes nothing and makes no WriteInPlace call.
TEST_F(FileViewCommandsTest, HexCloseWithoutChangesWritesNothing)
{
    FenetreBinView* window = openHexWindow(std::string(100, 'a'));
    EXPECT_TRUE(run(kBinCommandClose, window));
    EXPECT_FALSE(state.written);
    EXPECT_EQ(driver->faults.calls(DriverOp::WriteInPlace), 0u);
    delete window;
}

TEST_F(FileViewCommandsTest, HexPositionOffersTheLastOffsetAndNextSearchNeedsAFirstOne)
{
    FenetreBinView* window = openHexWindow(std::string(1000, 'a'));
    // The number dialog returns 600, which moves the cursor there and is kept as lastPosition.
    ui.queueNumber(600);
    EXPECT_FALSE(run(kBinCommandPosition, window));
    EXPECT_EQ(window->getView()->getCursorOffset(), 600u);
    EXPECT_EQ(state.lastPosition, 600u);
    EXPECT_EQ(ui.textsOf("openNumberInput"),
              std::vector<std::string>{ "Please give byte number where you want to go." });

    // F5 before any search does nothing.
    EXPECT_FALSE(run(kBinCommandNext, window));
    EXPECT_EQ(window->getView()->getCursorOffset(), 600u);

    // Cancelling the number dialog leaves the cursor where it was.
    ui.queueNumberCancel();
    EXPECT_FALSE(run(kBinCommandPosition, window));
    EXPECT_EQ(window->getView()->getCursorOffset(), 600u);

    ui.clearCalls();
    EXPECT_FALSE(run(kBinCommandHelp, window));
    std::vector<std::string> help = ui.textsOf("showHelp");
    ASSERT_EQ(help.size(), 1u);
    // rfind from position 0 equals 0 only when the help text starts with that line.
    EXPECT_EQ(help[0].rfind("This window allows viewing a file.\n", 0), 0u);
    delete window;
}

TEST_F(FileViewCommandsTest, EditorGoesToTheLineGivenFromOne)
{
    FenetreEdit window("t", "one\ntwo\nthree\nfour", "\n", 4, true, kEditAllButtons, kNotPlaced);
    ui.queueNumber(3);
    EXPECT_FALSE(run(kEditCommandLine, &window));
    EXPECT_EQ(window.getEditor()->getCursorLine(), 2u);
    EXPECT_EQ(window.getEditor()->getCursorColumn(), 0u);
    // lastPosition keeps the number as typed, not the editor's line index.
    EXPECT_EQ(state.lastPosition, 3u);
    EXPECT_EQ(ui.textsOf("openNumberInput"),
              std::vector<std::string>{ "Please give line number where you want to go." });

    // F5 before any F4 does nothing; F1 shows the editor's help.
    EXPECT_FALSE(run(kEditCommandNext, &window));
    EXPECT_EQ(window.getEditor()->getCursorLine(), 2u);
    EXPECT_FALSE(run(kEditCommandHelp, &window));
    std::vector<std::string> help = ui.textsOf("showHelp");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].rfind("This window allows editing a file.\n", 0), 0u);
}

}  // namespace
