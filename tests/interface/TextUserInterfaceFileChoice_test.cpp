// The full-screen file choice: its help, its side windows, cancelling from
// any of its windows and after a confirmation, the refresh of a second get,
// mounting from its Mount button, the progress window it hides, and the
// third level that stops the run.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/StringArray.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/ChildProcess.h"
#include "support/MemoryDriver.h"
#include "support/MountTableFixture.h"
#include "support/ProgressStream.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"
#include "support/TextInterfaceScreen.h"
#include "interface/FileChoiceMessages.h"
#include "interface/MountHelp.h"
#include "interface/TextUserInterface.h"

namespace {

const std::string kOptionsHint =
    "To be able to reach the options window without mouse,\nyou have to use the \"Alt+Tab\" or \"Ctrl+Tab\" keys.";

// The interface over the memory screen, with a host driver fenced into a
// scratch directory as the mount table's host.
class FileChoiceTest : public TextInterfaceScreenTest
{
protected:
    // Resets the mount table and installs the scratch host driver before the base fixture's SetUp
    // runs, so the interface it sets up already sees this host; ui is copied from ui_ only after
    // that SetUp, which is where ui_ gets its value.
    void SetUp() override
    {
        resetMountTable();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
        // Registers "/" as a mount of the fake host paths.
        hostSystem.addMount("/", "/dev/fake-root");
        TextInterfaceScreenTest::SetUp();
        ui = ui_;
        // A loop that waits for more keys than given ends the test program
        // instead of hanging.
        input_.end();
    }
    // The base TearDown runs first, then the mount table is reset, and only then are the host
    // driver and every driver in mounted released, so no mount entry still refers to a released
    // driver.
    void TearDown() override
    {
        TextInterfaceScreenTest::TearDown();
        resetMountTable();
        host->release();
        for (IO_Driver* driver : mounted)
            driver->release();
    }

    // Records the screen before each key is read.
    void recordScreens()
    {
        // The key code is ignored, and each capture is appended, so screens[0] is the screen as
        // the first key is read, screens[1] as the second, and so on.
        input_.watch([this](int) { screens.push_back(screenText()); });
    }
    // A plain scan of every recorded screen; false when recordScreens was never called or no key
    // was read.
    bool anyScreenShows(const std::string& text) const
    {
        for (const std::string& screen : screens)
            if (screen.find(text) != std::string::npos)
                return true;
        return false;
    }

    // A choice of the scratch directory, first level, without side windows
    // unless given.
    int openPlain(const char* helpText, const char* const* optionTexts = nullptr, int optionCount = 0,
                  bool* const* states = nullptr, const char* const* optionHelps = nullptr,
                  MountCallback mount = nullptr)
    {
        // Passes null for the three arguments after the title, for the header, and for the Create
        // dir and View file callbacks; the return value is the choice level, which is 1 here when
        // no other choice is open.
        return ui->openFileChoice("Backup file", nullptr, nullptr, nullptr, nullptr, scratch.path().c_str(),
                                  optionCount, optionTexts, states, optionHelps, mount, nullptr, nullptr,
                                  helpText);
    }

    // Takes over the malloc'd result of getFileChoice and frees it; a null result becomes "(null)"
    // so a cancelled choice can be compared as a string, and free(nullptr) does nothing.
    std::string take(char* owned)
    {
        std::string text = owned != nullptr ? owned : "(null)";
        free(owned);
        return text;
    }

    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the next step reads the directory.
    void makeFile(const char* name) { std::ofstream(scratch.file(name)) << name; }

    ScratchDirectory scratch;
    FakeHostPaths hostSystem;
    // Owned by the fixture and released in TearDown.
    ScratchHostDriver* host = nullptr;
    TextUserInterface* ui = nullptr;
    // Filled only after recordScreens has been called.
    std::vector<std::string> screens;
    // Drivers that a test mounts itself; TearDown releases each one.
    std::vector<IO_Driver*> mounted;
};

TEST_F(FileChoiceTest, HelpIsComposedFromTheCallersTextMountingAndTheOptions)
{
    static const char* const kOptionTexts[] = { "Verify", "Compress" };
    static const char* const kOptionHelps[] = { "Reads the file again.", nullptr };
    static const char* const kTwoHelps[] = { "First.", "Second." };
    // The mount part of the help is taken from mountHelpText, so the expectations follow whatever
    // that text is.
    const std::string mountHelp = mountHelpText();
    // Each case gives the caller's help text, whether a Mount callback is passed, how many option
    // boxes there are, and their help texts; expected[i] belongs to cases[i].
    static const struct {
        const char* what;
        const char* help;
        bool mount;
        int options;
        const char* const* helps;
    } cases[] = {
        { "nothing", nullptr, false, 0, nullptr },
        { "the caller's text alone", "Choose a file.", false, 0, nullptr },
        { "mounting alone", nullptr, true, 0, nullptr },
        { "text and mounting", "Choose a file.", true, 0, nullptr },
        { "options without help texts", nullptr, false, 2, nullptr },
        { "options, one with a help text", nullptr, false, 2, kOptionHelps },
        { "everything", "Choose a file.", true, 2, kTwoHelps },
    };
    // The composed help joins its parts with a blank line in a fixed order: the caller's text, the
    // mount help, each non-null option help, then the options hint. For example, "options, one
    // with a help text" has a null second help, so it gives "Reads the file again.\n\n" followed
    // by the hint; without options there is no hint at all.
    const std::string expected[] = {
        "(none)",
        "Choose a file.",
        mountHelp,
        "Choose a file.\n\n" + mountHelp,
        kOptionsHint,
        "Reads the file again.\n\n" + kOptionsHint,
        "Choose a file.\n\n" + mountHelp + "\n\nFirst.\n\nSecond.\n\n" + kOptionsHint,
    };
    // A lambda without captures: the unary + turns it into a plain function pointer for the mount
    // argument.
    auto mount = []() {};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(openPlain(cases[i].help, kOptionTexts, cases[i].options, nullptr, cases[i].helps,
                            cases[i].mount ? +mount : nullptr),
                  1);
        const char* help = ui->currentHelpContext();
        // A null help context means nothing was composed, and it is shown as "(none)" to match the
        // first case.
        EXPECT_EQ(help != nullptr ? help : "(none)", expected[i]);
        EXPECT_EQ(shows("Help"), help != nullptr) << "the Help button only with a help";
        EXPECT_EQ(shows("Mount"), cases[i].mount);
        // Closing must clear the help and bring the level back to 0, so that each loop iteration
        // opens a first level again.
        ui->closeFileChoice();
        EXPECT_EQ(ui->currentHelpContext(), nullptr);
        EXPECT_EQ(ui->getFileChoiceLevel(), 0);
    }
}

TEST_F(FileChoiceTest, TheSecondLevelKeepsTheGivenHelpAndHasNoSideWindows)
{
    static const char* const kOptionTexts[] = { "Verify" };
    StringArray lines;
    lines.add("//0 is a FAT partition");
    auto mount = []() {};
    // A first level with every side part: the information lines, the message, the header, one
    // option and a Mount callback.
    ui->openFileChoice("Outer", nullptr, &lines, "Insert the next disk.", "Mounted:", scratch.path().c_str(), 1,
                       kOptionTexts, nullptr, nullptr, +mount, nullptr, nullptr, "Outer help.");
    EXPECT_TRUE(shows("Options"));
    EXPECT_TRUE(shows("Next file"));
    EXPECT_TRUE(shows("Insert the next disk."));
    EXPECT_TRUE(shows("//0 is a FAT partition"));

    // A choice opened while another one is open is the second level, and the call returns 2.
    EXPECT_EQ(ui->openFileChoice("Inner", nullptr, &lines, "Insert the next disk.", "Mounted:",
                                 scratch.path().c_str(), 1, kOptionTexts, nullptr, nullptr, +mount, nullptr,
                                 nullptr, "Inner help."),
              2);
    // At the second level the given help is kept as it is: neither the mount help nor the options
    // hint is added to it.
    EXPECT_STREQ(ui->currentHelpContext(), "Inner help.");
    EXPECT_FALSE(shows("Next file"));
    EXPECT_FALSE(shows("Mount"));
    ui->closeFileChoice();
    EXPECT_TRUE(shows("Next file")) << "the first level is drawn again";
    EXPECT_NE(ui->currentHelpContext(), nullptr);
    // After the inner choice closes, the outer composed help is back; it starts with the caller's
    // text and a blank line because the mount help and the options hint follow it.
    EXPECT_EQ(std::string(ui->currentHelpContext()).find("Outer help.\n\n"), 0u);
    // A second close for the first level.
    ui->closeFileChoice();
}

TEST_F(FileChoiceTest, F1ShowsTheComposedHelp)
{
    static const char* const kOptionTexts[] = { "Verify", "Compress" };
    static const char* const kOptionHelps[] = { "Reads the file again.", nullptr };
    openPlain(nullptr, kOptionTexts, 2, nullptr, kOptionHelps);
    recordScreens();
    // kKeyF0 + 1 is F1.
    input_.addKeyCode(kKeyF0 + 1);
    input_.add("\r");   // closes the help
    input_.add("\x1b");
    // With no confirmation question, Escape cancels at once and the result is null.
    EXPECT_EQ(take(ui->getFileChoice(nullptr, false, nullptr)), "(null)");
    EXPECT_TRUE(anyScreenShows("Reads the file again."));
    EXPECT_TRUE(anyScreenShows("To be able to reach the options window without mouse,"));
    // An empty queue shows that every queued key, the help's Enter included, was read.
    EXPECT_TRUE(input_.empty());
    ui->closeFileChoice();
}

TEST_F(FileChoiceTest, OkGivesThePathAndTheStatesOfTheOptionBoxes)
{
    makeFile("a.txt");
    static const char* const kOptionTexts[] = { "Verify", "Compress" };
    bool verify = true;
    bool compress = false;
    // The caller's states give the initial ticks of the boxes: Verify ticked, Compress not.
    bool* const states[] = { &verify, &compress };
    openPlain(nullptr, kOptionTexts, 2, states);
    // To the options window, uncheck the first box, check the second one,
    // back to the chooser, and the name in place of the pattern.
    input_.addKeyCode(kKeyCtrlTab);
    input_.add(" ");
    input_.addKeyCode(kKeyDown);
    input_.add(" ");
    input_.addKeyCode(kKeyCtrlTab);
    input_.addKeyCode(kKeyDelete);
    input_.add("a.txt\r");
    // The answers are written from the boxes as they stand at Ok, whatever their values before the
    // call: Verify was unticked and Compress ticked, so the result is false, true.
    bool answers[2] = { true, false };
    EXPECT_EQ(take(ui->getFileChoice(answers, false, nullptr)), scratch.file("a.txt"));
    EXPECT_FALSE(answers[0]);
    EXPECT_TRUE(answers[1]);
    EXPECT_TRUE(verify) << "the caller's states are only read";
    EXPECT_TRUE(input_.empty());
    ui->closeFileChoice();
}

TEST_F(FileChoiceTest, EscapeInTheOptionsWindowCancelsTheWholeChoice)
{
    static const char* const kOptionTexts[] = { "Verify" };
    bool verify = true;
    bool* const states[] = { &verify };
    openPlain(nullptr, kOptionTexts, 1, states);
    input_.addKeyCode(kKeyCtrlTab);
    input_.add(" ");   // the box is reached: Escape comes from its window
    input_.add("\x1b");
    bool answers[1] = { true };
    EXPECT_EQ(take(ui->getFileChoice(answers, false, nullptr)), "(null)");
    // answers[0] starts as true and must come back false, so a cancel writes every answer.
    EXPECT_FALSE(answers[0]) << "a cancelled choice answers no option";
    EXPECT_TRUE(input_.empty());
    ui->closeFileChoice();
}

TEST_F(FileChoiceTest, NoToTheConfirmationKeepsTheChoiceAndItsHelp)
{
    openPlain("Choose where the backup goes.");
    recordScreens();
    input_.add("\x1b");
    input_.addPause();
    input_.add("\x1bn");   // No to the confirmation
    input_.addPause();
    input_.addKeyCode(kKeyF0 + 1);
    input_.add("\r");      // closes the help
    input_.add("\x1b");
    input_.addPause();
    input_.add("\x1by");   // Yes this time
    // Given a question, Escape asks it before cancelling; the first round answers No and the
    // choice goes on, the second answers Yes and the result is null.
    EXPECT_EQ(take(ui->getFileChoice(nullptr, false, "Do you really want to stop?")), "(null)");
    EXPECT_TRUE(input_.empty());
    // Each screen as the next key is read: the question, the choice again
    // after No, its help, the choice, the question again.
    std::vector<std::string> seen;
    // The question is tested first, so a screen that shows both the question and the help text
    // counts as the question; consecutive screens of the same kind are merged, so seen holds only
    // the changes.
    for (const std::string& screen : screens) {
        const char* what = screen.find("Do you really want to stop?") != std::string::npos ? "question"
                           : screen.find("Choose where the backup goes.") != std::string::npos ? "help"
                                                                                               : "choice";
        if (seen.empty() || seen.back() != what)
            seen.push_back(what);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{ "choice", "question", "choice", "help", "choice", "question" }));
    EXPECT_TRUE(anyScreenShows("Confirmation"));
    ui->closeFileChoice();
}

TEST_F(FileChoiceTest, AnInitialPathThatCannotBeShownShowsTheErrorAndTheChoiceStays)
{
    std::string missing = scratch.file("missing/backup.000");
    // Recording starts before the open call, so the error box's screen is captured as its Ok key
    // is read.
    recordScreens();
    input_.add("\r");   // the error box's Ok
    input_.add("\x1b");
    ui->openFileChoice("Backup file", nullptr, nullptr, nullptr, nullptr, missing.c_str(), 0, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr);
    // Exactly one screen means the open call read only the Ok key, and the Escape is left for the
    // get.
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("Unable to enter directory"), std::string::npos);
    EXPECT_TRUE(shows(missing)) << "the path stays in the name line";
    EXPECT_EQ(take(ui->getFileChoice(nullptr, false, nullptr)), "(null)");
    EXPECT_TRUE(input_.empty());
    ui->closeFileChoice();
}

TEST_F(FileChoiceTest, ASecondGetListsAFileMadeInBetween)
{
    makeFile("first.txt");
    openPlain(nullptr);
    input_.add("\x1b");
    EXPECT_EQ(take(ui->getFileChoice(nullptr, false, nullptr)), "(null)");
    EXPECT_TRUE(shows("first.txt"));
    EXPECT_FALSE(shows("second.txt"));

    makeFile("second.txt");
    recordScreens();
    input_.add("\x1b");
    EXPECT_EQ(take(ui->getFileChoice(nullptr, false, nullptr)), "(null)");
    // The one screen is the one read with the Escape of the second get, and it already lists
    // second.txt, so the listing is read again when a get starts and not only when the choice is
    // opened.
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("second.txt"), std::string::npos);
    ui->closeFileChoice();
}

// The mount of the Mount button: a volume under the next number, reported
// as a program's mount would report it.
MemoryDriver* mountedVolume = nullptr;

void mountVolume()
{
    // The driver is mounted under the next free number; the mount table was reset in SetUp, so the
    // test expects //0.
    uint32_t number = IO_Wrapper::mount(mountedVolume, false);
    // Enough for "//" followed by every digit a uint32_t can have.
    char name[32];
    snprintf(name, sizeof(name), "//%u", number);
    // Writable with sizes allowed but no creation, which is the "(overwrite existing files,"
    // message in the mount message test.
    currentUserInterface->showMountResult(name, "FAT32 volume of 1 MiB", true, true, false);
}

TEST_F(FileChoiceTest, MountingAddsTheRootAndTheLineAndShowsWhatTheMountAllows)
{
    mountedVolume = new MemoryDriver(3);
    // Kept in mounted so that TearDown releases it.
    mounted.push_back(mountedVolume);
    StringArray lines;
    lines.add("Mounted partitions are listed here.");
    ui->openFileChoice("Backup file", nullptr, &lines, nullptr, "Mounts:", scratch.path().c_str(), 0, nullptr,
                       nullptr, nullptr, mountVolume, nullptr, nullptr, nullptr);
    EXPECT_FALSE(shows("//0"));
    recordScreens();
    input_.add("\x1bm");   // the Mount button
    input_.addPause();
    input_.add("\r");      // the message's Ok
    input_.add("\x1b");
    EXPECT_EQ(take(ui->getFileChoice(nullptr, false, nullptr)), "(null)");
    EXPECT_TRUE(input_.empty());
    // The "\x1bm" keys pressed the Mount button, and the report of mountVolume appeared as a
    // message box with an Ok.
    EXPECT_TRUE(anyScreenShows("Partition has been mounted as //0 (overwrite existing files,"));
    EXPECT_TRUE(shows("FAT32 volume of 1 MiB")) << "the information list";
    EXPECT_TRUE(shows("//0")) << "the chooser's roots";
    ui->closeFileChoice();
    // The mount made from the button stays in the table after the choice is cancelled and closed.
    EXPECT_EQ(IO_Wrapper::getMountedDriver(0), mountedVolume) << "a cancelled choice keeps the mount";
}

// What the Create dir and View file buttons were asked, and where the new
// directory goes.
struct T_ButtonCalls
{
    // Set by each test; makeNewDirectory makes this path and ignores both of its arguments.
    std::string newDirectory;
    bool directoryDriverNull = false;
    bool directoryGivenNull = false;
    std::vector<std::string> viewed;
} buttonCalls;

// Records whether each argument was null, makes the directory given by the test, and returns null
// on failure or else a malloc'd copy of the path.
char* makeNewDirectory(IO_Driver* driver, const char* directory)
{
    buttonCalls.directoryDriverNull = driver == nullptr;
    buttonCalls.directoryGivenNull = directory == nullptr;
    if (!IO_Wrapper::makeDirectory(buttonCalls.newDirectory.c_str(), nullptr))
        return nullptr;
    return strdup(buttonCalls.newDirectory.c_str());
}

void viewFile(const char* path)
{
    buttonCalls.viewed.push_back(path);
}

TEST_F(FileChoiceTest, CreateDirEntersTheNewDirectoryAndViewFileGetsTheChosenPath)
{
    makeFile("a.txt");
    // buttonCalls is global, so it is reset before the test sets the path.
    buttonCalls = T_ButtonCalls();
    buttonCalls.newDirectory = scratch.file("made");
    ui->openFileChoice("Backup file", nullptr, nullptr, nullptr, nullptr, scratch.path().c_str(), 0, nullptr,
                       nullptr, nullptr, nullptr, makeNewDirectory, viewFile, nullptr);
    EXPECT_TRUE(shows("Create dir"));
    EXPECT_TRUE(shows("View file"));
    // Delete clears the name line, so the typed name replaces the pattern, and View file is called
    // with the full path in the scratch directory.
    input_.addKeyCode(kKeyDelete);
    input_.add("a.txt");
    input_.add("\x1bv");   // View file
    input_.addPause();
    input_.add("\x1b" "d");   // Create dir
    input_.addPause();
    input_.add("\x1b");
    EXPECT_EQ(take(ui->getFileChoice(nullptr, false, nullptr)), "(null)");
    EXPECT_TRUE(input_.empty());
    EXPECT_EQ(buttonCalls.viewed, (std::vector<std::string>{ scratch.file("a.txt") }));
    EXPECT_TRUE(buttonCalls.directoryDriverNull);
    EXPECT_TRUE(buttonCalls.directoryGivenNull) << "made in the chooser's current directory";
    // The name line shows the new directory's path after Create dir, so the chooser moved into it.
    EXPECT_TRUE(shows(scratch.file("made"))) << "the chooser is in the new directory";
    ui->closeFileChoice();
}

TEST_F(FileChoiceTest, MountMessagesFollowWhatTheFilesystemAllows)
{
    static const struct {
        bool writable, sizes, creation;
        const char* message;
    } cases[] = {
        { false, false, false, "Partition has been mounted as //3 (read-only)." },
        { true, false, true, "Partition has been mounted as //3 (modify file content without" },
        { true, true, false, "Partition has been mounted as //3 (overwrite existing files," },
        { true, true, true, "Partition has been mounted as //3." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The screens are cleared for each case, so screens[0] is this case's message box.
        screens.clear();
        recordScreens();
        // The message box's Ok.
        input_.add("\r");
        // The three flags select the message: for example writable, no sizes and creation give
        // "(modify file content without".
        ui->showMountResult("//3", nullptr, c.writable, c.sizes, c.creation);
        ASSERT_EQ(screens.size(), 1u);
        EXPECT_NE(screens[0].find(c.message), std::string::npos);
        EXPECT_NE(screens[0].find("Information"), std::string::npos);
    }
}

TEST_F(FileChoiceTest, AProgressWindowWaitsBehindTheChoiceAndComesBackFocused)
{
    ProgressStream source("source element", 1000);
    ui->openProgress("Saving element", &source, nullptr, true);
    EXPECT_TRUE(shows("Saving element"));
    openPlain(nullptr);
    // The choice hides the open progress window.
    EXPECT_FALSE(shows("Saving element"));
    ui->closeFileChoice();
    // Closing the choice draws the progress window again.
    EXPECT_TRUE(shows("Saving element"));
    // Escape reaches the progress window only when it has the focus.
    input_.add("\x1b");
    EXPECT_TRUE(ui->isEscapePressed());
    // Closes the progress window that was opened at the start of the test.
    ui->closeProgress(false);
}

TEST_F(FileChoiceTest, AThirdLevelStopsTheRun)
{
    // Runs in a child process because the third level ends the process; exit(0) is reached only if
    // all three opens return, and the test expects status 1 with the error text.
    ChildResult result = runInChild([this]() {
        openPlain(nullptr);
        openPlain(nullptr);
        openPlain(nullptr);
        exit(0);
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE((result.out + result.err).find("Error: operation not permitted"), std::string::npos)
        << describe(result);
}

}  // namespace
