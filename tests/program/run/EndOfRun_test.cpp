// The ends of a run, each in a child process: exit status by success and
// by action, the rings, the exit handler's texts by state and action, and
// the menu rows.
#include <gtest/gtest.h>
#include <string>

#include "foundation/ExitFunctions.h"
#include "foundation/PacingClock.h"
#include "program/base/RunState.h"
#include "program/options/OptionsFull.h"
#include "program/run/ActionDispatch.h"
#include "program/run/ActionMenu.h"
#include "program/run/EndOfRun.h"
#include "support/ChildProcess.h"
#include "support/ScriptedUserInterface.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

// A clock whose waits pass at once.
class InstantClock : public PacingClock
{
public:
    // Reading the time never advances it. Only a sleep adds its count, so a paced wait ends at
    // once and the clock still moves forward by the time that was asked for.
    uint64_t milliseconds() override { return now; }
    void sleepMilliseconds(uint64_t count) override { now += count; }
    uint64_t now = 100000;
};

// In the child: the options of a run of action with text applied, an
// interface that echoes its calls to the output, and the exit handler on
// the stack as the program pushes it.
void prepareRun(int action, const char* text, bool withInterface)
{
    // Static, so the clock outlives this function for the rest of the child's life, since the
    // pacing clock is installed by pointer.
    static InstantClock clock;
    setPacingClock(&clock);
    // The options are made on the heap because currentOptions must still point at them when the
    // exit handler runs, well after this function has returned.
    OptionsFull* options = new OptionsFull(testSetup());
    applyText(*options, text);
    options->setAction(action);
    currentOptions = options;
    if (withInterface) {
        ScriptedUserInterface* ui = new ScriptedUserInterface();
        // Echoing to descriptor 1 puts every interface call, such as ringBell, into the child's
        // captured output, where the tests count the calls.
        ui->echoTo(1);
        currentUserInterface = ui;
    }
    // Registered last, once the options and the interface are in place for the handler to read.
    registerExitFunction(exitHandler);
}

size_t countOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // The next search starts one past the last find, so matches may overlap. For example,
    // countOf("aaa", "aa") finds the piece at 0 and at 1, giving 2.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST(EndOfRun, StatusAndRingsFollowSuccess)
{
    static const struct
    {
        bool success;
        const char* options;
        int status;
        size_t rings;
    } cases[] = {
        { true, "beep=yes", 0, 3 },
        { false, "beep=yes", 3, 4 },
        { true, "", 0, 0 },
        { false, "", 3, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + (c.success ? " success" : " failure"));
        ChildResult result = runInChild([&] {
            prepareRun(4, c.options, true);
            // State 2 is the state in which the exit handler prints "End of execution." for action
            // 4, which is the text checked below.
            operationState = 2;
            endProgram(c.success);
        });
        EXPECT_TRUE(result.exitedWith(c.status)) << describe(result);
        EXPECT_EQ(countOf(result.out, "ringBell"), c.rings) << result.out;
        // The interface is gone before the exit handler speaks.
        EXPECT_NE(result.out.find("End of execution.\n"), std::string::npos) << result.out;
    }
}

TEST(EndOfRun, ExitHandlerTellsWhatTheOperationLeft)
{
    static const struct
    {
        int state;
        int action;
        const char* text;
    } cases[] = {
        { 1, 1, "Created files are not complete. You must NOT use them.\n" },
        { 1, 5, "Created files are not complete. You must NOT use them.\n" },
        { 1, 2, "You MUST format the partition that you were writing.\n" },
        { 1, 3, "You MUST format the partition that you were writing.\n" },
        { 1, 13, "Driver has not been initialized.\n" },
        { 1, 4, "" },
        { 2, 4, "End of execution.\n" },
        { 2, 17, "Some files have been initialized on a drive, you have to boot back to DOS\nto use them to save your partition.\n-- Press Return to continue --" },
        { 0, 1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.action));
        // Standard input is empty: the Return wait of action 17 must end.
        ChildResult result = runInChild([&] {
            prepareRun(c.action, "", false);
            operationState = c.state;
            runExitFunctions();
            // _exit ends the child at once. Status 0 shows that the exit functions cleared
            // currentOptions; 9 shows that they left it set.
            _exit(currentOptions == nullptr ? 0 : 9);
        });
        EXPECT_TRUE(result.exitedWith(0)) << describe(result);
        // The output must match exactly: state 0, and state 1 with action 4, print nothing at all.
        EXPECT_EQ(result.out, c.text);
    }
}

TEST(EndOfRun, AnInterruptedRunRingsFiveTimes)
{
    ChildResult result = runInChild([] {
        prepareRun(1, "beep=yes", true);
        operationState = 1;
        runExitFunctions();
    });
    // An interrupted run (state 1) rings 5 times, against 3 or 4 from endProgram; in state 2 the
    // exit functions ring nothing.
    EXPECT_EQ(countOf(result.out, "ringBell"), 5u) << result.out;
    EXPECT_NE(result.out.find("Created files are not complete."), std::string::npos);

    result = runInChild([] {
        prepareRun(1, "beep=yes", true);
        operationState = 2;
        runExitFunctions();
    });
    EXPECT_EQ(countOf(result.out, "ringBell"), 0u) << result.out;
}

bool failingAction(int)
{
    // Fails for every action number, so the dispatch always sees a failed action.
    return false;
}

TEST(EndOfRun, DispatchEndsEachActionItsWay)
{
    // A data action's failure is a warning; another action ends as a
    // success once it returns.
    static const struct
    {
        int action;
        bool registered;
        int status;
        const char* text;
    } cases[] = {
        { 4, true, 3, "" },
        { 6, true, 0, "End of execution.\n" },
        { 12, true, 3, "End of execution.\n" },
        { 1, false, 1, "This action is not available in this version of the program:\nSave an element.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        ChildResult result = runInChild([&] {
            prepareRun(c.action, "", false);
            if (c.registered)
                registerActionFunction(c.action, failingAction);
            dispatchAction(c.action);
        });
        EXPECT_TRUE(result.exitedWith(c.status)) << describe(result);
        // This compares only the start of the output. An empty expected text matches any output.
        EXPECT_EQ(result.out.substr(0, strlen(c.text)), c.text);
    }
    // Action 0 has no function registered here, so the dispatch ends the run with status 1.
    ChildResult result = runInChild([] {
        prepareRun(0, "", false);
        dispatchAction(0);
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
}

TEST(ActionMenu, RowsShownByTheMarkersGiven)
{
    static const struct
    {
        const char* file;
        const char* partition;
        const char* device;
        const char* drive;
        bool loadRow;
    } cases[] = {
        { nullptr, nullptr, nullptr, nullptr, true },
        { "o", "/p", nullptr, "/d", false },
        { "o", nullptr, "/dev", "/d", false },
        { "o", "/p", nullptr, nullptr, true },
        { nullptr, "/p", nullptr, "/d", true },
        { "o", nullptr, nullptr, "/d", true },
    };
    for (const auto& c : cases) {
        // Room for 19 rows. The fixed 16 rows plus the load row make 17.
        int rows[19];
        // Going by the cases, the load row 0 is left out only when an options file, a drive
        // marker, and a partition or device marker are all given. Lacking the file, the drive
        // marker, or both markers brings it back.
        size_t count = shownMenuActions(c.file, c.partition, c.device, c.drive, rows);
        std::string shown;
        for (size_t i = 0; i < count; ++i)
            shown += std::to_string(rows[i]) + " ";
        // Rows 15 and 16 are never shown, and the load row, when it is there, comes last.
        EXPECT_EQ(shown, std::string("1 2 3 4 5 6 7 8 9 10 11 12 13 14 17 18 ") + (c.loadRow ? "0 " : ""));
    }
    EXPECT_STREQ(actionMenuText(0), "Load an options or marker file.");
    EXPECT_STREQ(actionMenuText(17), "Create some files on NTFS drive.");
}

}  // namespace
