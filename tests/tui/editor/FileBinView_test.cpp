// The hexadecimal view of a driver's file: windows read from the file,
// the write-back questions and their answers, and read, seek and write
// failures shown once while the view goes on.
#include "tui/editor/FileBinView.h"

#include <cerrno>
#include <string>
#include <vector>

#include "imaging/io/IO_File.h"
#include "support/EditorKeys.h"
#include "support/FaultInjectingDriver.h"
#include "support/MemoryDriver.h"

namespace {

// Byte i is 'a' + i % 23, so byte 0 is 'a', shown as 61 in the hex view.
std::string patternText(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = (char)('a' + i % 23);
    return text;
}

class FileBinViewTest : public PacedToolkitScreenTest
{
protected:
    void SetUp() override
    {
        PacedToolkitScreenTest::SetUp();
        original_ = patternText(200 * 1024);
        memory_ = new MemoryDriver;
        // The file is opened through the fault layer, so reads and writes can be made to fail
        // while the content lives in memory_.
        driver_ = new FaultInjectingDriver(memory_);
        memory_->addFile("/DATA.BIN", original_);
        file_ = driver_->openFile("/DATA.BIN", 1, nullptr, nullptr);
        ASSERT_NE(nullptr, file_);
    }
    void TearDown() override
    {
        // The file is closed before the driver is released, since it was opened through that
        // driver.
        driver_->closeFile(&file_);
        driver_->release();
        PacedToolkitScreenTest::TearDown();
    }

    // Types 4 then 1 at byte 0 and asks for a window far from it.
    void changeFirstByteAndMoveAway(FileBinView& view)
    {
        // Focus lets the view handle the key presses that follow.
        view.takeFocus(kFocusThisOnly);
        view.draw();
        // The hex digits 4 then 1 set byte 0 to 0x41, the letter 'A'.
        press(view, '4');
        press(view, '1');
        ASSERT_TRUE(view.isModified());
        // The last byte lies outside the window read from offset 0, so the changed window has to
        // be dropped or written back before the view moves, and the view asks which.
        view.gotoOffset(original_.size() - 1);
    }

    MemoryDriver* memory_ = nullptr;          // owned by driver_
    FaultInjectingDriver* driver_ = nullptr;
    IO_File* file_ = nullptr;
    std::string original_;
};

TEST_F(FileBinViewTest, SwapOutQuestionAnsweredNoLeavesTheFileUnchanged)
{
    FileBinView view(file_, original_.size(), nullptr, true, zoneOf(1, 1, 80, 12), nullptr);
    input_.add("\x1bn");      // Alt+N: No
    changeFirstByteAndMoveAway(view);
    // An empty input queue shows that the question was asked and read the queued answer.
    EXPECT_TRUE(input_.empty());
    EXPECT_FALSE(view.isModified());
    EXPECT_FALSE(view.wasWritten());
    EXPECT_EQ(original_, memory_->content("/DATA.BIN"));
    // Answering No writes nothing at all, not even unchanged bytes.
    EXPECT_EQ(0u, driver_->faults.calls(DriverOp::WriteInPlace));
    view.gotoOffset(0);       // the changes were dropped
    // Byte 0 is read again from the file and shows the original 'a' (0x61).
    EXPECT_EQ("00000: 61", std::string(view.getLine(0)).substr(0, 9));
}

TEST_F(FileBinViewTest, SwapOutQuestionAnsweredYesWritesInPlace)
{
    FileBinView view(file_, original_.size(), nullptr, true, zoneOf(1, 1, 80, 12), nullptr);
    input_.add("\r");         // Yes is the default
    changeFirstByteAndMoveAway(view);
    EXPECT_TRUE(input_.empty());
    EXPECT_TRUE(view.wasWritten());
    std::string expected = original_;
    // Only byte 0 changes, to 0x41.
    expected[0] = 'A';
    EXPECT_EQ(expected, memory_->content("/DATA.BIN"));
}

TEST_F(FileBinViewTest, ClosingAsksAndSavingDoesNot)
{
    FileBinView view(file_, original_.size(), nullptr, true, zoneOf(1, 1, 80, 12), nullptr);
    view.takeFocus(kFocusThisOnly);
    press(view, '4');
    press(view, '2');
    // A save writes without asking: byte 0 becomes 0x42, 'B'.
    view.writeBackWindow(BinView::kWriteSave);
    EXPECT_EQ('B', memory_->content("/DATA.BIN")[0]);
    press(view, '4');
    press(view, '3');
    input_.add("\x1bn");
    // Closing asks first; the queued No keeps the 'B' instead of writing 0x43.
    view.writeBackWindow(BinView::kWriteClosing);
    EXPECT_TRUE(input_.empty());
    EXPECT_EQ('B', memory_->content("/DATA.BIN")[0]);
}

TEST_F(FileBinViewTest, ViewNotEditableNeverWrites)
{
    FileBinView view(file_, original_.size(), nullptr, false, zoneOf(1, 1, 80, 12), nullptr);
    view.takeFocus(kFocusThisOnly);
    // A view that is not editable does not consume the hex digit.
    EXPECT_FALSE(press(view, '4'));
    EXPECT_FALSE(view.isModified());
}

TEST_F(FileBinViewTest, FailedThirdReadShowsZerosOnceAndIsNeverWrittenBack)
{
    FileBinView view(file_, original_.size(), nullptr, true, zoneOf(1, 1, 80, 12), nullptr);
    // Two reads pass and the third fails with EIO.
    driver_->faults.failOnce(DriverOp::Read, EIO, 2);
    std::vector<std::string> screens;
    // Each key read takes a snapshot of the screen, so the error box is caught while it is shown.
    input_.watch([&](int) {
        std::string text;
        for (int i = 1; i <= 24; ++i)
            text += line(i) + "\n";
        screens.push_back(text);
    });
    view.takeFocus(kFocusThisOnly);
    view.gotoOffset(0);                   // first read: the window from 0
    view.gotoOffset(140000);              // second: the window from 128 KiB
    input_.add("\r");                     // the error box's Ok
    // No key has been read yet, so the first two reads raised no error box.
    EXPECT_EQ(0u, screens.size());
    view.gotoOffset(0);                   // third read, which fails
    EXPECT_TRUE(input_.empty());
    ASSERT_EQ(1u, screens.size());        // shown once
    EXPECT_NE(std::string::npos, screens[0].find("Error on reading file"));
    // The window whose read failed is shown as zeros.
    EXPECT_EQ("00000: 00 00", std::string(view.getLine(0)).substr(0, 12));
    press(view, '4');
    press(view, '1');
    // Typing into that window changes nothing, so there is nothing to write back when the view
    // moves on at the next step.
    EXPECT_FALSE(view.isModified());
    view.gotoOffset(140000);
    EXPECT_EQ(0u, driver_->faults.calls(DriverOp::WriteInPlace));
    EXPECT_EQ(original_, memory_->content("/DATA.BIN"));
}

TEST_F(FileBinViewTest, FailedWriteKeepsTheWindowModified)
{
    FileBinView view(file_, original_.size(), nullptr, true, zoneOf(1, 1, 80, 12), nullptr);
    view.takeFocus(kFocusThisOnly);
    press(view, '4');
    press(view, '1');
    // Only the next in-place write fails; the one after it goes through.
    driver_->faults.failOnce(DriverOp::WriteInPlace, EIO);
    input_.add("\r");                     // the error box's Ok
    view.writeBackWindow(BinView::kWriteSave);
    EXPECT_TRUE(input_.empty());
    EXPECT_TRUE(view.isModified());
    // The failed write still counts as written, yet the window stays modified so the second save
    // writes byte 0 again.
    EXPECT_TRUE(view.wasWritten());
    view.writeBackWindow(BinView::kWriteSave);
    EXPECT_FALSE(view.isModified());
    EXPECT_EQ('A', memory_->content("/DATA.BIN")[0]);
}

}  // namespace
