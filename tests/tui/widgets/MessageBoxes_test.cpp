// Message boxes: the answers of the yes/no question by key, its help
// window, its warning colours, the cursor hidden while it is up and put
// back after, and the error box that only its button closes.
#include "tui/widgets/MessageBoxes.h"

#include <string>

#include "support/ToolkitScreen.h"
#include "tui/widgets/DialogMessages.h"

namespace {

class MessageBoxesTest : public ToolkitScreenTest
{
protected:
    void SetUp() override
    {
        ToolkitScreenTest::SetUp();
        // A loop that waits for more keys than given stops the test program
        // instead of hanging.
        input_.end();
    }
    // Records the screen before each key is read.
    void recordScreens()
    {
        input_.watch([this](int) { screens_.push_back(screenText()); });
    }

    std::vector<std::string> screens_;
};

TEST_F(MessageBoxesTest, AnswersOfTheQuestionByKey)
{
    static const struct {
        const char* name;
        const char* keys;
        char altLetter;          // Alt with this letter, after the keys
        bool defaultYes;
        bool answer;
    } cases[] = {
        { "Enter on the default Yes", "\r", 0, true, true },
        { "Enter on the default No", "\r", 0, false, false },
        { "Escape", "\x1b", 0, true, false },
        { "Alt+Y", "", 'y', false, true },
        { "Alt+N", "", 'n', true, false },
        { "Tab to No, then Enter", "\t\r", 0, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input_.add(c.keys);
        if (c.altLetter != 0)
            input_.addAltKey(c.altLetter);
        EXPECT_EQ(c.answer, askQuestion("Question", "Go on?", nullptr, c.defaultYes));
        EXPECT_TRUE(input_.empty());
    }
}

TEST_F(MessageBoxesTest, HelpShowsOnlyWhenThereIsAHelpText)
{
    recordScreens();
    input_.addKeyCode(kKeyF0 + 1);
    input_.add("\r");          // closes the help window
    input_.add("\x1b");
    input_.addPause();
    EXPECT_FALSE(askQuestion("Question", "Go on?", "Some help for you", true));
    ASSERT_EQ(3u, screens_.size());
    EXPECT_EQ(std::string::npos, screens_[0].find("Some help for you"));
    EXPECT_NE(std::string::npos, screens_[0].find(">Yes"));
    EXPECT_NE(std::string::npos, screens_[0].find("Help"));
    EXPECT_NE(std::string::npos, screens_[1].find("Some help for you"));
    // Back at the question once the help has gone.
    EXPECT_EQ(std::string::npos, screens_[2].find("Some help for you"));
    EXPECT_NE(std::string::npos, screens_[2].find(">Yes"));

    // Without a help text F1 does nothing and there is no Help button.
    screens_.clear();
    input_.addKeyCode(kKeyF0 + 1);
    input_.add("\r");
    EXPECT_TRUE(askQuestion("Question", "Go on?", nullptr, true));
    ASSERT_EQ(2u, screens_.size());
    EXPECT_EQ(std::string::npos, screens_[0].find("Help"));
    EXPECT_EQ(screens_[0], screens_[1]);

    // The Help button also opens it.
    screens_.clear();
    input_.addAltKey('h');
    input_.addPause();
    input_.add("\r\r");
    EXPECT_TRUE(askQuestion("Question", "Go on?", "Button help", true));
    // An Alt key is two reads on a terminal, one on the console: the help
    // is up when the first Return is read and gone at the second.
    ASSERT_GE(screens_.size(), 3u);
    EXPECT_NE(std::string::npos, screens_[screens_.size() - 2].find("Button help"));
    EXPECT_EQ(std::string::npos, screens_.back().find("Button help"));
    EXPECT_NE(std::string::npos, screens_.back().find(">Yes"));
}

TEST_F(MessageBoxesTest, WarningIsTitledAndColouredAsAWarning)
{
    int textColour = -1;
    int background = -1;
    std::string shown;
    input_.watch([&](int) {
        shown = screenText();
        // The text's first cell: the box is centred, its text below the title.
        for (int y = 1; y <= 24; ++y) {
            size_t at = line(y).find("Format the disk?");
            if (at != std::string::npos) {
                textColour = foregroundAt((int)at + 1, y);
                background = backgroundAt((int)at + 1, y);
            }
        }
    });
    input_.add("\r");
    EXPECT_FALSE(askYesNo(messageText(msgDialogWarningTitle), "Format the disk?", true, nullptr, false));
    EXPECT_NE(std::string::npos, shown.find("!!!!! Warning !!!!!"));
    EXPECT_EQ(kColourWhite, textColour);
    EXPECT_EQ(kColourRed, background);

    // A plain question keeps the default scheme.
    input_.add("\r");
    EXPECT_TRUE(askQuestion("Plain", "Format the disk?", nullptr, true));
    EXPECT_EQ((int)CouleursEcran::defaults().get(kColourStaticBackground), background);
}

TEST_F(MessageBoxesTest, CursorIsHiddenWhileABoxIsUpAndComesBackAfter)
{
    setCursorShape(kCursorNormal);
    moveCursor(7, 9);
    int shapeDuring = -1;
    input_.watch([&](int) { shapeDuring = getCursorShape(); });
    input_.add("\r");
    askQuestion("Question", "Go on?", nullptr, true);
    EXPECT_EQ(kCursorHidden, shapeDuring);
    EXPECT_EQ(kCursorNormal, getCursorShape());
    int column;
    int row;
    getCursorPosition(&column, &row);
    EXPECT_EQ(7, column);
    EXPECT_EQ(9, row);

    shapeDuring = -1;
    input_.add("\r");
    showErrorBox("Broken");
    EXPECT_EQ(kCursorHidden, shapeDuring);
    EXPECT_EQ(kCursorNormal, getCursorShape());
    setCursorShape(kCursorHidden);
}

TEST_F(MessageBoxesTest, ErrorBoxClosesOnlyWithItsButtonAndPutsTheScreenBack)
{
    moveCursor(1, 12);
    printScreen("%s", std::string(80, 'x').c_str());
    std::string before = screenText();
    recordScreens();
    input_.add("\x1b");
    input_.addPause();
    input_.add("q\r");
    showErrorBox("Something failed");
    ASSERT_EQ(3u, screens_.size());
    EXPECT_NE(std::string::npos, screens_[0].find("Error"));
    EXPECT_NE(std::string::npos, screens_[0].find("Something failed"));
    EXPECT_NE(std::string::npos, screens_[0].find(">Ok<"));
    EXPECT_EQ(screens_[0], screens_[2]);
    EXPECT_EQ(before, screenText());
}

}  // namespace
