// The full-screen interface: its screen (title line, bottom line, the
// group of windows between them), windows shown in the area between the
// two lines and centred there, the size that follows the terminal, the
// Escape poll, the help of information windows, the messages and the
// progress window's end.
#include "interface/TextUserInterface.h"

#include <string>
#include <vector>

#include "foundation/FoundationMessages.h"
#include "support/ProgressStream.h"
#include "support/TextInterfaceScreen.h"
#include "tui/screen/InputEvents.h"
#include "tui/widgets/Dialogue.h"
#include "tui/widgets/Texte.h"

namespace {

// A dialog of one text, built where the interface builds its dialogs.
Dialogue* textDialog(TextUserInterface& ui, const char* title, const char* text)
{
    ObjetEcran* objects[] = { new Texte(text, emptyZone(), nullptr) };
    // Ok is the only button mask given, and the last argument is the interface's screen area, the
    // same area the centring tests below measure against.
    return new Dialogue(title, 1, objects, kMaskOk, 0, nullptr, kMaskOk, nullptr, ui.getScreenArea());
}

// The defaults give an 80 x 25 plain terminal, the screen most tests expect; the subclasses below
// pass a larger terminal and the extended flag.
class TextUserInterfaceTest : public TextInterfaceScreenTest
{
protected:
    TextUserInterfaceTest(int columns = 80, int lines = 25, bool extended = false)
        : TextInterfaceScreenTest(columns, lines, extended)
    {
    }
    // The first line showing the text, or 0.
    int lineOf(const std::string& text)
    {
        // Lines count from 1, which leaves 0 free as the not-found answer; the scan goes top down,
        // so the first matching line wins.
        for (int y = 1; y <= cells_.lines(); ++y)
            if (line(y).find(text) != std::string::npos)
                return y;
        return 0;
    }
    // When the text is absent, find gives npos, which converts to -1 as an int; adding 1 makes it
    // 0, so 0 again means not found and columns count from 1.
    int columnOf(int y, const std::string& text) { return (int)line(y).find(text) + 1; }
};

// A terminal of 100 x 40 with an interface that follows its size.
// The extended screen takes the terminal's columns; the console's keeps 80
// and takes the window's lines.
#ifdef _WIN32
const int kExtendedColumns = 80;
#else
// Every width and centring check on the extended screen uses this constant, while the 40 lines are
// expected on both platforms.
const int kExtendedColumns = 100;
#endif

class ExtendedTextUserInterfaceTest : public TextUserInterfaceTest
{
protected:
    // With 100 x 40 and the extended flag, the screen becomes kExtendedColumns x 40 and the area
    // between the two lines is 38 lines high.
    ExtendedTextUserInterfaceTest() : TextUserInterfaceTest(100, 40, true) {}
};

// The same terminal with a plain interface, which keeps 80 x 25.
class PlainTextUserInterfaceTest : public TextUserInterfaceTest
{
protected:
    // The terminal is the same 100 x 40, but the flag is false, so lines past 25 stay outside the
    // screen.
    PlainTextUserInterfaceTest() : TextUserInterfaceTest(100, 40, false) {}
};

// Records the long texts shown instead of showing them, and the help
// context in force then.
class RecordingTextUserInterface : public TextUserInterface
{
public:
    // Only the extended flag comes from the caller; the other three constructor flags are held
    // false.
    RecordingTextUserInterface(bool extended) : TextUserInterface(extended, false, false, false) {}
    // It reads no keys and returns false for every text, so a help shown from inside a waiting
    // window leaves the queued keys to that window.
    bool showText(const char* title, const char* text, bool paged, bool escapeAllowed) override
    {
        // The context is read at the moment the text is shown, so each record tells whether a
        // window's help was still in force; for example, showHelp with no window open records
        // "Help|Press F1 in a dialog.|(none)".
        const char* help = currentHelpContext();
        shown.push_back(std::string(title) + "|" + text + "|" + (help != nullptr ? help : "(none)"));
        return false;
    }
    // Each entry is title, text and help context joined by "|", in the order of the calls.
    std::vector<std::string> shown;
};

class RecordingTextUserInterfaceTest : public TextUserInterfaceTest
{
protected:
    // The fixture builds its interface through this hook, which makes ui_ a
    // RecordingTextUserInterface and lets shownTexts cast it.
    TextUserInterface* makeInterface(bool extended) override { return new RecordingTextUserInterface(extended); }
    std::vector<std::string>& shownTexts() { return static_cast<RecordingTextUserInterface*>(ui_)->shown; }
};

// A dialog whose Escape is Cancel, as the progress and copy windows bind it.
Dialogue* cancellableDialog(TextUserInterface& ui)
{
    Dialogue* dialog = textDialog(ui, "Saving", "Reading the partition");
    // Bound this way, an Escape that arrives while this dialog is in front gives the Cancel
    // command, which the Escape poll reports.
    dialog->setKeyCommand(kCommandCancel, kKeyEscape);
    return dialog;
}

TEST_F(TextUserInterfaceTest, TitleLineHoldsTheBannerAndTheAddressFromColumn50)
{
    std::string top = line(1);
    std::string banner = programBanner();
    // Column 50 is index 49, so the line needs at least 50 characters before top[49] is read.
    ASSERT_GE(top.size(), 50u);
    EXPECT_EQ(banner, top.substr(0, banner.size()));
    // Everything from the end of the banner through column 49 is blank: a 20-character banner is
    // followed by 29 spaces at indexes 20 to 48.
    EXPECT_EQ(std::string(49 - banner.size(), ' '), top.substr(banner.size(), 49 - banner.size()));
    EXPECT_NE(' ', top[49]);
    EXPECT_EQ(kColourWhite + kColourBright, foregroundAt(1, 1));
    EXPECT_EQ(kColourBlack, backgroundAt(1, 1));
}

TEST_F(TextUserInterfaceTest, BottomLineHoldsTheNoticeAndTheAreaLiesBetween)
{
    EXPECT_NE("", line(25));
    for (int y = 2; y <= 24; ++y)
        EXPECT_EQ("", line(y)) << y;
    ZoneEcran area = ui_->getScreenArea();
    EXPECT_EQ(zoneOf(1, 1, 80, 23), area);
    EXPECT_EQ(kCursorHidden, getCursorShape());
}

TEST_F(TextUserInterfaceTest, ShownWindowIsCentredBetweenTheScreenLinesAndFocused)
{
    Dialogue* dialog = textDialog(*ui_, "Saving", "Reading the partition");
    ui_->showWindow(dialog);
    int titleLine = lineOf("Saving");
    int textLine = lineOf("Reading the partition");
    ASSERT_NE(0, titleLine);
    ASSERT_NE(0, textLine);
    ZoneEcran zone = dialog->getScreenZone();
    EXPECT_EQ(titleLine, zone.y1);
    // Centred in lines 2 to 24, halves rounded down.
    int height = zone.y2 - zone.y1 + 1;
    // Worked example: a dialog 5 lines high starts at 2 + (23 - 5) / 2 = 11; a height of 6 gives 2
    // + 17 / 2 = 10, so the odd spare line goes below.
    EXPECT_EQ(2 + (23 - height) / 2, zone.y1);
    int width = zone.x2 - zone.x1 + 1;
    // For example, a width of 41 gives x1 = 1 + 39 / 2 = 20.
    EXPECT_EQ(1 + (80 - width) / 2, zone.x1);
    EXPECT_TRUE(dialog->hasFocus());
    EXPECT_EQ("Ok", focusedButton());
    // Showing the window leaves the banner on the title line.
    EXPECT_EQ(programBanner(), line(1).substr(0, std::string(programBanner()).size()));
}

TEST_F(ExtendedTextUserInterfaceTest, ScreenFollowsTheTerminalAndDialogsCentreInLines2To39)
{
    EXPECT_EQ(zoneOf(1, 1, kExtendedColumns, 40), getScreenZone());
    // The screen takes all 40 terminal lines and the area takes the 38 between the title line and
    // the bottom line.
    EXPECT_EQ(zoneOf(1, 1, kExtendedColumns, 38), ui_->getScreenArea());
    EXPECT_NE("", line(40));
    Dialogue* dialog = textDialog(*ui_, "Saving", "Reading the partition");
    ui_->showWindow(dialog);
    ZoneEcran zone = dialog->getScreenZone();
    int height = zone.y2 - zone.y1 + 1;
    int width = zone.x2 - zone.x1 + 1;
    // For example, a height of 5 gives 2 + 33 / 2 = 18.
    EXPECT_EQ(2 + (38 - height) / 2, zone.y1);
    EXPECT_EQ(1 + (kExtendedColumns - width) / 2, zone.x1);
}

TEST_F(PlainTextUserInterfaceTest, ScreenKeeps80By25OnALargerTerminal)
{
    EXPECT_EQ(zoneOf(1, 1, 80, 25), getScreenZone());
    EXPECT_EQ(zoneOf(1, 1, 80, 23), ui_->getScreenArea());
    EXPECT_NE("", line(25));
    EXPECT_EQ("", line(40));
}

TEST_F(ExtendedTextUserInterfaceTest, ResizeWritesTheScreenLinesAgainAndCentresTheWindows)
{
    Dialogue* dialog = textDialog(*ui_, "Saving", "Reading the partition");
    ui_->showWindow(dialog);
    // The terminal shrinks to 90 x 30 while the dialog is shown.
    onResizeSignal(90, 30);
    // The resize is checked only after this poll, which has no keys to read and must not report
    // Escape.
    EXPECT_FALSE(ui_->isEscapePressed());

    EXPECT_EQ(zoneOf(1, 1, 90, 30), getScreenZone());
    EXPECT_EQ(zoneOf(1, 1, 90, 28), ui_->getScreenArea());
    EXPECT_EQ(std::string(programBanner()), line(1).substr(0, std::string(programBanner()).size()));
    EXPECT_NE("", line(30));
    ZoneEcran zone = dialog->getScreenZone();
    int height = zone.y2 - zone.y1 + 1;
    int width = zone.x2 - zone.x1 + 1;
    // For example, a height of 5 now gives 2 + 23 / 2 = 13.
    EXPECT_EQ(2 + (28 - height) / 2, zone.y1);
    EXPECT_EQ(1 + (90 - width) / 2, zone.x1);
    // The dialog's title is drawn at the new position, not only moved in the zone.
    EXPECT_EQ(zone.y1, lineOf("Saving"));
    EXPECT_TRUE(dialog->hasFocus());
}

TEST_F(TextUserInterfaceTest, EscapeAmongOtherKeysCancelsAndLeavesNoKeyWaiting)
{
    ui_->showWindow(cancellableDialog(*ui_));
    input_.add("ab");
    // The Escape sits between ordinary keys, with an Enter at the very end.
    input_.addLoneEscape();
    input_.add("cd\r");
    EXPECT_TRUE(ui_->isEscapePressed());
    // A single poll drains the whole queue, including the keys after the Escape.
    EXPECT_TRUE(input_.empty());
    // With nothing left to read, the same Escape is not reported a second time.
    EXPECT_FALSE(ui_->isEscapePressed());
}

TEST_F(TextUserInterfaceTest, OtherKeysReachTheFocusedWindowAndDoNotCancel)
{
    KeyCatcher* catcher = new KeyCatcher('x');
    ui_->showWindow(catcher);
    input_.add("axb");
    EXPECT_FALSE(ui_->isEscapePressed());
    // All three keys of "axb" reach the catcher, only x counts as caught, and none of them is
    // taken as a cancel.
    EXPECT_EQ(3, catcher->keysSeen);
    EXPECT_EQ(1, catcher->keysCaught);
    EXPECT_TRUE(input_.empty());
}

TEST_F(RecordingTextUserInterfaceTest, F1InAWaitingInformationShowsItsHelpAndRunsItAgain)
{
    // Waiting is on and a help text is given, so both Ok and Help buttons appear.
    ui_->openInformation("Backup set", "The set is complete.", true, "Each file holds part of the set.");
    EXPECT_TRUE(shows("Ok"));
    EXPECT_TRUE(shows("Help"));
    // kKeyF0 + 1 is F1, read while the information window waits.
    input_.addKeyCode(kKeyF0 + 1);
    // This Enter answers the information window after the help returns, not the help itself.
    input_.add("\r");
    ui_->waitInformation();
    ASSERT_EQ(1u, shownTexts().size());
    // The recorded context equals the help text, so the information's help was still in force
    // while its own help was shown.
    EXPECT_EQ("Help|Each file holds part of the set.|Each file holds part of the set.", shownTexts()[0]);
    EXPECT_TRUE(input_.empty());
    ui_->closeInformation();
    // Closing the window removes its help context again.
    EXPECT_EQ(nullptr, ui_->currentHelpContext());
    EXPECT_FALSE(shows("Backup set"));
}

TEST_F(RecordingTextUserInterfaceTest, InformationButtonsFollowTheWaitAndTheHelp)
{
    // Ok appears only when waiting, and Help only when waiting with a help text; the help context
    // is set whenever a help text is given, even without waiting.
    static const struct {
        bool wait;
        const char* help;
        bool ok;
        bool helpButton;
    } cases[] = {
        { true, "Some help", true, true },
        { true, nullptr, true, false },
        { false, nullptr, false, false },
        { false, "Some help", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wait ? "wait" : "no wait") + (c.help != nullptr ? ", help" : ""));
        ui_->openInformation("Building", "Building explorer window...", c.wait, c.help);
        EXPECT_TRUE(shows("Building explorer window..."));
        EXPECT_EQ(c.ok, shows("Ok"));
        EXPECT_EQ(c.helpButton, shows("Help"));
        if (c.help != nullptr)
            EXPECT_STREQ(c.help, ui_->currentHelpContext());
        else
            EXPECT_EQ(nullptr, ui_->currentHelpContext());
        // Without wait nothing is read: the window stays until closed.
        if (c.wait)
            input_.add("\r");
        // Without wait nothing is queued and nothing is read, so the queue is empty in both
        // branches.
        ui_->waitInformation();
        EXPECT_TRUE(input_.empty());
        // Waiting does not remove the window; only closeInformation does.
        EXPECT_TRUE(shows("Building explorer window..."));
        ui_->closeInformation();
        EXPECT_FALSE(shows("Building explorer window..."));
        EXPECT_EQ(nullptr, ui_->currentHelpContext());
    }
}

TEST_F(RecordingTextUserInterfaceTest, HelpWithoutTextShowsNothing)
{
    // A null help text records nothing at all.
    ui_->showHelp(nullptr);
    EXPECT_TRUE(shownTexts().empty());
    ui_->showHelp("Press F1 in a dialog.");
    ASSERT_EQ(1u, shownTexts().size());
    EXPECT_EQ("Help|Press F1 in a dialog.|(none)", shownTexts()[0]);
}

TEST_F(TextUserInterfaceTest, ErrorBoxIsModalOverTheWindowsWhichGetTheFocusBack)
{
    Dialogue* dialog = textDialog(*ui_, "Saving", "Reading the partition");
    ui_->showWindow(dialog);
    bool boxSeen = false;
    // The watcher runs as each key is read, so it sees the screen while the error box is up and
    // the box is still waiting for its Enter.
    input_.watch([&](int) { boxSeen = boxSeen || (shows("Error") && shows("Disk full")); });
    input_.add("\r");
    // The call returns only after the queued Enter closes the box.
    ui_->showErrorDialog("Disk full");
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(shows("Disk full"));
    // After the box closes, the window below gets the focus back.
    EXPECT_TRUE(dialog->hasFocus());
}

TEST_F(TextUserInterfaceTest, QuestionAnswersWithTheDefaultOnEnterAndPopsItsHelp)
{
    for (bool defaultAnswer : { true, false }) {
        SCOPED_TRACE(defaultAnswer);
        ui_->openQuestion("Confirmation", "Overwrite the file?", "The file is replaced.");
        EXPECT_STREQ("The file is replaced.", ui_->currentHelpContext());
        input_.add("\r");
        // Enter answers with whichever default getAnswer is given, true in the first run and false
        // in the second.
        EXPECT_EQ(defaultAnswer, ui_->getAnswer(defaultAnswer));
        ui_->closeQuestion();
        // The help context set by openQuestion is removed by closeQuestion, so the next run starts
        // with none.
        EXPECT_EQ(nullptr, ui_->currentHelpContext());
        EXPECT_FALSE(shows("Overwrite the file?"));
    }
}

TEST_F(TextUserInterfaceTest, ProgressEndsWithOkAndItsLinesAndLeavesTheScreen)
{
    ProgressStream source("Partition 1", 1000);
    ui_->openProgress("Saving", &source, nullptr, true);
    EXPECT_TRUE(shows("Saving"));
    // The position is moved to 500 of 1000, halfway, before the update.
    source.position = 500;
    ui_->updateProgress();
    ui_->addProgressLine("Sector 12 could not be read");
    EXPECT_TRUE(shows("Sector 12 could not be read"));
    bool endSeen = false;
    // Ok has the focus at the moment the Enter is read, so the window ends by showing Ok.
    input_.watch([&](int) { endSeen = endSeen || focusedButton() == "Ok"; });
    input_.add("\r");
    // With true, the close waits for a key, and the queued Enter is used up by that wait.
    ui_->closeProgress(true);
    EXPECT_TRUE(endSeen);
    EXPECT_TRUE(input_.empty());
    EXPECT_FALSE(shows("Saving"));
}

TEST_F(TextUserInterfaceTest, ProgressClosedWithoutWaitReadsNothing)
{
    ProgressStream source("Partition 1", 1000);
    ui_->openProgress("Saving", &source, nullptr, true);
    input_.add("x");
    ui_->closeProgress(false);
    // Closing with false removes the window but leaves the queued x unread.
    EXPECT_FALSE(input_.empty());
    EXPECT_FALSE(shows("Saving"));
}

TEST_F(TextUserInterfaceTest, DisplaySizeChangesNothing)
{
    // On a plain 80 x 25 terminal, these sizes leave both the screen and the area as they were.
    ui_->setDisplaySize("132", "60");
    EXPECT_EQ(zoneOf(1, 1, 80, 25), getScreenZone());
    EXPECT_EQ(zoneOf(1, 1, 80, 23), ui_->getScreenArea());
}

}  // namespace
