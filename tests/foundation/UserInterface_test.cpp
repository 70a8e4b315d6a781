// The interface's shared behaviour: defaults and run settings, beep pacing,
// the help-context stack, the three-step helpers and file-choice levels.
#include "foundation/UserInterface.h"

#include <gtest/gtest.h>

#include "foundation/PacingClock.h"
#include "foundation/UserMessages.h"
#include "support/ScriptedUserInterface.h"

namespace {

// A clock that only moves when told to; a wait moves it by the wait.
class ManualClock : public PacingClock
{
public:
    // Starts well above zero so the "clock went back" case, 200 ms before this value, stays a
    // valid unsigned time.
    uint64_t now = 50000;
    // Each sleep the code under test asks for, in order, so a test can check the exact pacing
    // wait.
    std::vector<uint64_t> waits;

    uint64_t milliseconds() override { return now; }
    // Moving the clock by the wait means the beep after it sees a full second since the last one,
    // as a real sleep would give.
    void sleepMilliseconds(uint64_t count) override
    {
        waits.push_back(count);
        now += count;
    }
};

// Installs the manual clock before each test and removes it, with the current interface,
// afterwards, so no later test keeps a pointer to this fixture's clock or a destroyed interface.
class WithManualClock : public ::testing::Test
{
protected:
    void SetUp() override { setPacingClock(&clock); }
    void TearDown() override
    {
        setPacingClock(nullptr);
        currentUserInterface = nullptr;
    }
    ManualClock clock;
};

}  // namespace

TEST(UserInterfaceSettings, DefaultsThenRunSettings)
{
    ScriptedUserInterface ui(1);
    EXPECT_EQ(ui.isWindowed(), 1);
    EXPECT_EQ(ui.getQuitMode(), 1);
    EXPECT_TRUE(ui.getMountOffer());
    EXPECT_FALSE(ui.getBeepOption());
    EXPECT_EQ(ui.getFileChoiceLevel(), 0);
    EXPECT_EQ(ui.currentHelpContext(), nullptr);

    // First flag sets the beep option, second clears the mount offer, third is the quit mode.
    ui.setRunSettings(true, true, 0);
    EXPECT_TRUE(ui.getBeepOption());
    EXPECT_FALSE(ui.getMountOffer());
    EXPECT_EQ(ui.getQuitMode(), 0);

    // The flag only ever clears: a later call without it does not bring the
    // mount offer back.
    ui.setRunSettings(false, false, 2);
    EXPECT_FALSE(ui.getBeepOption());
    EXPECT_FALSE(ui.getMountOffer());
    EXPECT_EQ(ui.getQuitMode(), 2);
}

// The wait is one second minus the time since the last beep: 300 ms after gives 700, 999 gives 1,
// 1000 or more gives none.
TEST_F(WithManualClock, BeepWaitsOnlyWhenPacedWithinTheSecond)
{
    static const struct {
        const char* name;
        bool spacing;
        // Negative values model a clock that moved backwards; that case must not wait at all.
        int64_t sinceLast;   // ms from the last beep to this one; negative: clock went back
        uint64_t wait;
    } cases[] = {
        { "paced, 300 ms after", true, 300, 700 },
        { "paced, at once", true, 0, 1000 },
        { "paced, 999 ms after", true, 999, 1 },
        { "paced, a second after", true, 1000, 0 },
        { "spacing clear", false, 300, 0 },
        { "clock went back", true, -200, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before building the interface, because construction stamps its last beep with the
        // clock's current time.
        clock.now = 50000;
        clock.waits.clear();
        ScriptedUserInterface ui;   // its last beep is "now"
        // Moved after construction so the beep happens sinceLast ms after that stamp; 50000 plus
        // -200 gives 49800.
        clock.now = (uint64_t)(50000 + c.sinceLast);
        ui.setBeepSpacing(c.spacing);
        ui.beep();
        EXPECT_EQ(ui.bells(), 1);
        if (c.wait == 0) {
            EXPECT_TRUE(clock.waits.empty());
        } else {
            ASSERT_EQ(clock.waits.size(), 1u);
            EXPECT_EQ(clock.waits[0], c.wait);
        }
        // The beep clears the spacing flag: the next one rings at once.
        clock.waits.clear();
        // The first beep cleared the spacing flag, so this one rings with no wait even though no
        // time passed.
        ui.beep();
        EXPECT_TRUE(clock.waits.empty());
        EXPECT_EQ(ui.bells(), 2);
    }
}

TEST_F(WithManualClock, ErrorsBeepPacedWithTheBeepOption)
{
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    // Turns the beep option on, which makes each error ring paced by the clock.
    ui.setRunSettings(true, false, 1);

    // Puts the first error 5000 ms after the interface's beep stamp, well past a second, so it
    // rings at once.
    clock.now += 5000;
    showError("first");
    EXPECT_TRUE(clock.waits.empty());
    // Only 300 ms after the first bell: the second error waits 1000 - 300 = 700 ms.
    clock.now += 300;
    showError("second");
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(clock.waits[0], 700u);
    EXPECT_EQ(ui.bells(), 2);

    // The bell comes before the dialog, and each error is shown once.
    std::vector<std::string> expected = {
        "ringBell", "openErrorMessage", "waitErrorMessage", "closeErrorMessage",
        "ringBell", "openErrorMessage", "waitErrorMessage", "closeErrorMessage" };
    EXPECT_EQ(ui.operations(), expected);
    EXPECT_EQ(ui.textsOf("openErrorMessage"), (std::vector<std::string>{ "first", "second" }));
}

TEST_F(WithManualClock, ErrorBeepsOnlyWhenAskedWithoutTheOption)
{
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    // With the option off, only the second argument decides the bell; two loud errors at the same
    // clock time still ring without a wait.
    showErrorMessage("quiet", false);
    EXPECT_EQ(ui.bells(), 0);
    showErrorMessage("loud", true);
    showErrorMessage("loud again", true);
    EXPECT_EQ(ui.bells(), 2);
    // Without the option nothing is paced.
    EXPECT_TRUE(clock.waits.empty());
}

TEST(HelpContextStack, LevelsWithAndWithoutText)
{
    ScriptedUserInterface ui;
    ui.popHelpContext();   // empty: nothing happens
    EXPECT_EQ(ui.currentHelpContext(), nullptr);

    // A null push still takes a level: its current help is null until it is popped.
    ui.pushHelpContext(nullptr);
    EXPECT_EQ(ui.currentHelpContext(), nullptr);

    char text[] = "first help";
    ui.pushHelpContext(text);
    // Changing the caller's buffer after the push must not change the stacked text.
    text[0] = 'X';   // the stack keeps its own copy
    EXPECT_STREQ(ui.currentHelpContext(), "first help");

    ui.pushHelpContext(nullptr);
    EXPECT_EQ(ui.currentHelpContext(), nullptr);
    ui.pushHelpContext("second help");
    EXPECT_STREQ(ui.currentHelpContext(), "second help");

    ui.popHelpContext();
    EXPECT_EQ(ui.currentHelpContext(), nullptr);
    ui.popHelpContext();
    EXPECT_STREQ(ui.currentHelpContext(), "first help");
    ui.popHelpContext();
    EXPECT_EQ(ui.currentHelpContext(), nullptr);
    ui.popHelpContext();
    // Popping an empty stack does nothing, and pushes still work after it.
    ui.popHelpContext();   // one more than pushed
    EXPECT_EQ(ui.currentHelpContext(), nullptr);
    ui.pushHelpContext("again");
    EXPECT_STREQ(ui.currentHelpContext(), "again");
}

TEST(ThreeStepHelpers, OpenRunClose)
{
    ScriptedUserInterface ui;
    ui.queueAnswer(false);
    EXPECT_FALSE(ui.askQuestion("Title", "Really?", "help of the question", true));
    ui.queueAnswer(true);
    EXPECT_TRUE(ui.askQuestion(nullptr, "Sure?", nullptr, false));
    ui.showErrorDialog("it failed");
    ui.showInformationDialog("Information", "done", false, nullptr);

    std::vector<std::string> expected = {
        "openQuestion", "getAnswer", "closeQuestion",
        "openQuestion", "getAnswer", "closeQuestion",
        "openErrorMessage", "waitErrorMessage", "closeErrorMessage",
        "openInformation", "waitInformation", "closeInformation" };
    EXPECT_EQ(ui.operations(), expected);
    // Record 0 is the first openQuestion, and record 6 the openErrorMessage of showErrorDialog.
    EXPECT_EQ(ui.calls()[0].title, "Title");
    EXPECT_EQ(ui.calls()[0].text, "Really?");
    EXPECT_EQ(ui.calls()[6].text, "it failed");
    // Each dialog popped the help it pushed.
    EXPECT_EQ(ui.currentHelpContext(), nullptr);
}

TEST(ThreeStepHelpers, InformationShortcutWaits)
{
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    showInformation("Information", "saved");
    ASSERT_GE(ui.calls().size(), 1u);
    // The shortcut's first record is a single openInformation marked as waiting, carrying the
    // title and text.
    EXPECT_EQ(ui.calls()[0].operation, "openInformation(wait)");
    EXPECT_EQ(ui.calls()[0].title, "Information");
    EXPECT_EQ(ui.calls()[0].text, "saved");
    currentUserInterface = nullptr;
}

TEST(ProgressWarning, MarksTheOperationAndAddsALine)
{
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    // warningShown is global, so it is cleared before and after to keep other tests from seeing
    // this warning.
    warningShown = false;
    showProgressWarning("sector 12 unreadable");
    EXPECT_TRUE(warningShown);
    EXPECT_EQ(ui.textsOf("addProgressLine"), (std::vector<std::string>{ "sector 12 unreadable" }));
    EXPECT_EQ(ui.count("openErrorMessage"), 0u);   // a warning is no dialog
    currentUserInterface = nullptr;
    warningShown = false;
}

TEST(FileChoiceLevels, SecondNestsAndClosingReturnsToTheFirst)
{
    ScriptedUserInterface ui;
    // A distinct, never-allocated pointer value, compared against what the interface reports as
    // the file-choice driver.
    IO_Driver* first = reinterpret_cast<IO_Driver*>(0x1000);
    EXPECT_EQ(ui.openFileChoice("Outer", first, nullptr, nullptr, nullptr, "a.tvk", 0, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, "outer help"), 1);
    EXPECT_EQ(ui.getFileChoiceDriver(), first);
    EXPECT_EQ(ui.openFileChoice("Inner", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(ui.getFileChoiceDriver(), nullptr);
    // The inner level has its own driver and help text, both null, and they hide the outer ones.
    EXPECT_EQ(ui.currentHelpContext(), nullptr);

    // Closing the inner level brings back the outer level's driver and help text.
    ui.closeFileChoice();
    EXPECT_EQ(ui.getFileChoiceLevel(), 1);
    EXPECT_EQ(ui.getFileChoiceDriver(), first);
    EXPECT_STREQ(ui.currentHelpContext(), "outer help");
    ui.closeFileChoice();
    EXPECT_EQ(ui.getFileChoiceLevel(), 0);
    EXPECT_EQ(ui.getFileChoiceDriver(), nullptr);

    // An unbalanced close leaves the levels alone.
    ui.leaveFileChoiceLevel();
    EXPECT_EQ(ui.getFileChoiceLevel(), 0);
}

TEST(ScriptedInterface, ChoicesFollowTheQueue)
{
    ScriptedUserInterface ui;
    StringArray lines;
    lines.add("one");
    lines.add("two");

    ui.openListChoice("List", "Pick", lines, true, true, nullptr);
    ui.queueChoice(1);
    ui.queueChoice(ScriptedUserInterface::kCancel);
    ui.queueChoice(ScriptedUserInterface::kBack);
    bool cancelled = false;
    bool back = false;
    EXPECT_EQ(ui.getListChoice(&cancelled, &back), 1);
    EXPECT_FALSE(cancelled);
    // A queued cancel returns -1 and sets the cancelled flag when the list allows cancel.
    EXPECT_EQ(ui.getListChoice(&cancelled, &back), -1);
    EXPECT_TRUE(cancelled);
    // A queued back also returns -1, reported through the back flag.
    EXPECT_EQ(ui.getListChoice(&cancelled, &back), -1);
    EXPECT_TRUE(back);
    ui.closeListChoice();

    // Without cancel allowed, a cancel is passed over.
    ui.openListChoice("List", "Pick", lines, false, false, nullptr);
    // This list was opened without cancel, so the queued cancel is skipped and the next entry, 0,
    // is returned.
    ui.queueChoice(ScriptedUserInterface::kCancel);
    ui.queueChoice(0);
    EXPECT_EQ(ui.getListChoice(&cancelled, nullptr), 0);
    EXPECT_FALSE(cancelled);
    ui.closeListChoice();

    ui.queueChoice(ScriptedUserInterface::kCancel);
    // Here a queued cancel comes back as 4, and a queued number as itself.
    EXPECT_EQ(ui.askYesNoAll("Overwrite?"), 4);
    ui.queueChoice(2);
    EXPECT_EQ(ui.askYesNoAll("Overwrite?"), 2);
}
