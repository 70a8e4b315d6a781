// The full-screen choices: the list choice with its buttons, help and
// out-flags, the table choice, the driver information, the yes/no/all
// question and the long text, driven by keys over the memory screen.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "InterfaceFixture.h"
#include "foundation/FoundationMessages.h"
#include "foundation/StringArray.h"
#include "interface/TextInterfaceMessages.h"

namespace {

// Adds the texts in list order, so each test can write its rows inline; an empty list gives an
// empty array.
StringArray texts(std::initializer_list<const char*> list)
{
    StringArray array;
    for (const char* text : list)
        array.add(text);
    return array;
}

typedef InterfaceFixture ChoicesTest;

TEST_F(ChoicesTest, ListChoiceGivesTheItemOrTellsOfCancelAndBack)
{
    StringArray lines = texts({ "alpha", "beta", "gamma" });
    // Each case pairs a key script with the index getListChoice must return and its two out-flags,
    // -1 meaning no item. The split literals such as "\x1b" "c" keep c, b and a, which are hex
    // digits, from joining the escape; type() turns a trailing Escape into a lone Escape and an
    // inner one into Alt+key.
    static const struct {
        const char* name;
        const char* keys;
        long index;
        bool cancelled;
        bool back;
    } cases[] = {
        { "Enter on the first item", "\r", 0, false, false },
        { "Down, then Enter", "\x1f\r", 1, false, false },
        { "the Ok button", "\x1f\x1f\x1bo", 2, false, false },
        { "Escape", "\x1b", -1, true, false },
        { "the Cancel button", "\x1b" "c", -1, true, false },
        { "the Back button", "\x1b" "b", -1, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui().openListChoice("Pick", "Which one?", lines, true, true, nullptr);
        type(c.keys);
        // Each flag starts at the opposite of its expected value, so the checks below prove that
        // getListChoice wrote it instead of leaving it as it was.
        bool cancelled = !c.cancelled;
        bool back = !c.back;
        EXPECT_EQ(c.index, ui().getListChoice(&cancelled, &back));
        EXPECT_EQ(c.cancelled, cancelled);
        EXPECT_EQ(c.back, back);
        ui().closeListChoice();
        // Nothing left over shows the dialog read the whole script and no more, so the next case
        // starts with no stray keys.
        EXPECT_TRUE(input_.empty());
    }
}

TEST_F(ChoicesTest, ListChoiceButtonsFollowWhatIsAllowed)
{
    StringArray lines = texts({ "alpha" });
    static const struct {
        bool cancel;
        bool back;
        const char* help;
        bool showsCancel;
        bool showsBack;
        bool showsHelp;
    } cases[] = {
        { false, false, nullptr, false, false, false },
        { true, false, nullptr, true, false, false },
        { false, true, nullptr, false, true, false },
        { true, true, "Some help", true, true, true },
    };
    for (const auto& c : cases) {
        // The trace name lists only the options turned on, so the all-off case has an empty name.
        SCOPED_TRACE(std::string(c.cancel ? "cancel " : "") + (c.back ? "back " : "") + (c.help ? "help" : ""));
        ui().openListChoice("Pick", "Which one?", lines, c.cancel, c.back, c.help);
        EXPECT_TRUE(shows("Ok"));
        EXPECT_EQ(c.showsCancel, shows("Cancel"));
        EXPECT_EQ(c.showsBack, shows("Back"));
        EXPECT_EQ(c.showsHelp, shows("Help"));
        // The help context is the help text only while the choice is open, and the check after
        // closing shows it goes back to "" at that level.
        EXPECT_EQ(c.help != nullptr ? std::string(c.help) : std::string(), helpContext());
        ui().closeListChoice();
        EXPECT_EQ(std::string(), helpContext());
    }
}

TEST_F(ChoicesTest, EscapeIsNoCancelWhereCancelIsNotAllowed)
{
    StringArray lines = texts({ "alpha", "beta" });
    // Cancel and Back are both off here, and a null is passed for the back flag, which
    // getListChoice accepts.
    ui().openListChoice("Pick", nullptr, lines, false, false, nullptr);
    type("\x1b");
    // The lone Escape is ignored, so Down and Enter still pick "beta" and cancelled is cleared to
    // false.
    type("\x1f\r");
    bool cancelled = true;
    EXPECT_EQ(1, ui().getListChoice(&cancelled, nullptr));
    EXPECT_FALSE(cancelled);
    ui().closeListChoice();
}

TEST_F(ChoicesTest, HelpIsShownAndTheChoiceRunsAgain)
{
    StringArray lines = texts({ "alpha", "beta" });
    static const struct {
        const char* name;
        int32_t key;
        const char* bytes;
    } cases[] = {
        { "F1", kKeyF0 + 1, nullptr },
        { "the Help button", 0, "\x1bh" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // helpShown accumulates over the whole test, so each case counts only what it adds.
        size_t before = helpShown().size();
        ui().openListChoice("Pick", nullptr, lines, true, false, "How to pick");
        type("\x1f");
        if (c.bytes != nullptr)
            type(c.bytes);
        else
            input_.addKeyCode(c.key);
        // After the help the choice runs again with its position kept, and Alt+O then takes item
        // 1.
        type("\x1bo");
        // The item moved to before the help is still the one chosen.
        EXPECT_EQ(1, ui().getListChoice(nullptr, nullptr));
        EXPECT_TRUE(input_.empty());
        ASSERT_EQ(before + 1, helpShown().size());
        EXPECT_EQ("How to pick", helpShown().back());
        ui().closeListChoice();
    }

    // Without a help text F1 is no command.
    ui().openListChoice("Pick", nullptr, lines, true, false, nullptr);
    input_.addKeyCode(kKeyF0 + 1);
    type("\r");
    EXPECT_EQ(0, ui().getListChoice(nullptr, nullptr));
    // These are the two helps from the loop; F1 with no help text adds none, and Enter takes the
    // first item.
    EXPECT_EQ(2u, helpShown().size());
    ui().closeListChoice();
}

TEST_F(ChoicesTest, DescribedChoiceShowsItsHelpAndRunsAgain)
{
    BasicArray<unsigned int, unsigned int const> widths;
    widths.add(8);
    StringArray titles = texts({ "Name" });
    StringArray first = texts({ "boot" });
    BasicArray<StringArray*, StringArray* const> rows;
    rows.add(&first);
    // The last argument is the help text, which gives the Help button and the help context.
    ui().openDescribedChoice("Entries", nullptr, widths, titles, rows, false, "About entries");
    EXPECT_TRUE(shows("Help"));
    EXPECT_EQ("About entries", helpContext());
    input_.addKeyCode(kKeyF0 + 1);
    type("\r");
    EXPECT_EQ(0, ui().getDescribedChoice(nullptr, nullptr));
    ASSERT_EQ(1u, helpShown().size());
    EXPECT_EQ("About entries", helpShown()[0]);
    ui().closeDescribedChoice();
    EXPECT_EQ("", helpContext());
}

TEST_F(ChoicesTest, DescribedChoiceGivesTheRowOfTheTable)
{
    BasicArray<unsigned int, unsigned int const> widths;
    widths.add(8);
    widths.add(6);
    StringArray titles = texts({ "Name", "Size" });
    StringArray first = texts({ "boot", "100" });
    StringArray second = texts({ "swap", "900" });
    BasicArray<StringArray*, StringArray* const> rows;
    rows.add(&first);
    rows.add(&second);

    static const struct {
        const char* name;
        const char* keys;
        bool backAllowed;
        long row;
        bool cancelled;
        bool back;
    } cases[] = {
        { "Enter", "\r", false, 0, false, false },
        { "Down, then Enter", "\x1f\r", false, 1, false, false },
        { "Escape", "\x1b", false, -1, true, false },
        { "the Back button", "\x1b" "b", true, -1, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui().openDescribedChoice("Entries", "Choose an entry:", widths, titles, rows, c.backAllowed, nullptr);
        EXPECT_TRUE(shows("Choose an entry:"));
        EXPECT_TRUE(shows("swap"));
        EXPECT_TRUE(shows("Cancel"));
        // Cancel is always offered, while Back is offered only when the caller allows it.
        EXPECT_EQ(c.backAllowed, shows("Back"));
        type(c.keys);
        bool cancelled = !c.cancelled;
        bool back = !c.back;
        EXPECT_EQ(c.row, ui().getDescribedChoice(&cancelled, &back));
        EXPECT_EQ(c.cancelled, cancelled);
        EXPECT_EQ(c.back, back);
        ui().closeDescribedChoice();
        // Once closed, no row text is left on the screen.
        EXPECT_FALSE(shows("swap"));
    }
}

TEST_F(ChoicesTest, DescribedChoiceTakesRowsShorterThanTheTitles)
{
    BasicArray<unsigned int, unsigned int const> widths;
    widths.add(8);
    StringArray titles = texts({ "Name", "Size", "Kind" });
    StringArray only = texts({ "boot" });
    BasicArray<StringArray*, StringArray* const> rows;
    rows.add(&only);
    // With three titles, one width and one cell, the table still draws every title, and Enter
    // returns row 0.
    ui().openDescribedChoice("Entries", nullptr, widths, titles, rows, false, nullptr);
    EXPECT_TRUE(shows("Kind"));
    type("\r");
    EXPECT_EQ(0, ui().getDescribedChoice(nullptr, nullptr));
    ui().closeDescribedChoice();
}

TEST_F(ChoicesTest, DriverInformationOffersToStopOnlyWithFiles)
{
    StringArray none;
    ui().openDriverInformation("Drive Z: simulates nothing.", none);
    EXPECT_TRUE(shows("Information on driver"));
    EXPECT_FALSE(shows("Stop simulating element"));
    type("\x1b");
    // With no files, Escape ends the window without a request to stop.
    EXPECT_FALSE(ui().getStopSimulating());
    // Alt+S is no key here; the Ok button ends the window.
    type("\x1b" "s\x1bo");
    EXPECT_FALSE(ui().getStopSimulating());
    ui().closeDriverInformation();
    EXPECT_FALSE(shows("Information on driver"));

    StringArray files = texts({ "/backups/disk.000", "/backups/disk.001" });
    ui().openDriverInformation("Drive Z: simulates a disk.", files);
    EXPECT_TRUE(shows("Stop simulating element"));
    EXPECT_TRUE(shows("disk.001"));
    // With files, Alt+S ends the window asking to stop, and the next call, ended by Escape, gives
    // false, so each call reports only its own run.
    type("\x1b" "s");
    EXPECT_TRUE(ui().getStopSimulating());
    type("\x1b");
    EXPECT_FALSE(ui().getStopSimulating());
    ui().closeDriverInformation();
}

TEST_F(ChoicesTest, YesNoAllAnswersByKey)
{
    static const struct {
        const char* name;
        const char* keys;
        int answer;
    } cases[] = {
        { "Enter on the default No", "\r", 1 },
        { "Yes", "\x1by", 0 },
        { "No", "\x1bn", 1 },
        { "All", "\x1b" "a", 2 },
        { "None", "\x1bo", 3 },
        { "the Cancel button", "\x1b" "c", 4 },
        { "Escape", "\x1b", 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // recordScreens clears screens_ for each case, and screens_[0] is the screen at the first
        // key read, with the dialog already drawn.
        recordScreens();
        type(c.keys);
        // Answers run 0 to 4 for Yes, No, All, None (Alt+O) and Cancel. Enter takes the default
        // No, and Escape gives the same 4 as Cancel.
        EXPECT_EQ(c.answer, ui().askYesNoAll("Overwrite file.txt?"));
        stopRecording();
        ASSERT_FALSE(screens_.empty());
        EXPECT_NE(std::string::npos, screens_[0].find("Confirmation"));
        EXPECT_NE(std::string::npos, screens_[0].find("Overwrite file.txt?"));
        // After the call returns, the question is gone from the screen.
        EXPECT_FALSE(shows("Overwrite file.txt?"));
    }
}

TEST_F(ChoicesTest, LongTextIsCancelledOnlyByEscapeWhereAllowed)
{
    static const struct {
        const char* name;
        const char* keys;
        bool escapeAllowed;
        bool cancelled;
    } cases[] = {
        { "Enter", "\r", true, false },
        { "the Ok button", "\x1bo", true, false },
        { "Escape", "\x1b", true, true },
        { "Escape where not allowed, then Enter", "\x1b", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type(c.keys);
        // Where Escape is not allowed, it is only skipped, so an Enter is queued to end the
        // window; the empty input afterwards shows the Escape was read and not left over.
        if (!c.escapeAllowed)
            type("\r");
        // showText returns true only when Escape ends it.
        EXPECT_EQ(c.cancelled, ui().showText("Notes", "first line\nsecond line", false, c.escapeAllowed));
        EXPECT_TRUE(input_.empty());
        EXPECT_FALSE(shows("second line"));
    }
}

TEST_F(ChoicesTest, LongTextScrollsInsideTheScreenArea)
{
    std::string text;
    // Sixty lines are far more than the 23-row screen area holds, so the last one cannot be on the
    // first screen.
    for (int i = 1; i <= 60; ++i)
        text += "line " + std::to_string(i) + "\n";
    recordScreens();
    type("\r");
    EXPECT_FALSE(ui().showText("Long", text.c_str(), true, false));
    ASSERT_FALSE(screens_.empty());
    const std::string& shown = screens_[0];
    EXPECT_NE(std::string::npos, shown.find("line 2"));
    EXPECT_EQ(std::string::npos, shown.find("line 60"));
    // The dialog stays between the title line and the bottom line.
    EXPECT_EQ(0u, shown.find(programBanner()));
    // The screen text ends with '\n', so searching back from size-2 finds the break before the
    // last row. For "A\nB\n", size is 4, rfind gives 1, lastLine is 2 and the substring of length
    // 4-2-1=1 is "B".
    size_t lastLine = shown.rfind('\n', shown.size() - 2) + 1;
    EXPECT_EQ(messageText(msgInterfaceNotice), shown.substr(lastLine, shown.size() - lastLine - 1));
}

}  // namespace
