// The full-screen interface of the real program in a real terminal (tmux):
// the title and bottom lines, the sizes refused, a save that shows its
// progress and waits for Ok, Escape that cancels it after Yes, the
// extended screen that follows the terminal's size, the action menu and
// its help, a split save's next file, and a backup file chosen by typing.
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/FoundationMessages.h"
#include "support/ProgramFence.h"
#include "support/TestPaths.h"
#include "support/TmuxScreen.h"

namespace {

// The program started as a user would, on an xterm.
std::string programLine(const std::string& arguments)
{
    return std::string("env TERM=xterm ") + programPath() + " -term no " + arguments;
}

// The pane line holding text among the first lines, or 0; one capture.
int lineWith(TmuxScreen& screen, const std::string& text, int lines)
{
    std::istringstream pane(screen.capture());
    std::string line;
    for (int number = 1; number <= lines && std::getline(pane, line); ++number)
        if (line.find(text) != std::string::npos)
            return number;
    return 0;
}

// A raw image of kibibytes KiB whose bytes vary, and the options that save it
// whole (no filesystem) to a backup file beside it, or to one the user
// chooses when unnamed.
class SaveScene
{
public:
    explicit SaveScene(int kibibytes, const std::string& more = "", bool named = true)
    {
        // Bytes that do not compress, so that a large image takes a while.
        std::string bytes((size_t)kibibytes * 1024, '\0');
        uint32_t state = 2463534242u;
        for (char& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = (char)(state >> 24);
        }
        writeText(scratch.file("disk.img"), bytes);
        std::string file = named ? "file=" + scratch.file("disk.000") + "\n" : "";
        writeText(options(), "raw_file=" + scratch.file("disk.img") + "\nfilesystem=no\n" + file + more);
    }
    std::string options() const { return scratch.file("save.opt"); }
    std::string backup() const { return scratch.file("disk.000"); }

    ScratchDirectory scratch;

    static void writeText(const std::string& path, const std::string& text)
    {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }
};

TEST(TextInterfaceInTerminal, SaveShowsItsProgressAndWaitsForOk)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    SaveScene scene(256);
    TmuxScreen screen(80, 25, programLine("-s -f " + scene.options()));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("State: ended.")) << screen.capture();
    std::string banner = programBanner();
    EXPECT_EQ(banner, screen.line(1).substr(0, banner.size())) << screen.capture();
    EXPECT_EQ(49u, screen.line(1).find_first_not_of(' ', banner.size())) << screen.capture();
    EXPECT_NE("", screen.line(25)) << screen.capture();
    int state = lineWith(screen, "State: ended.", 25);
    EXPECT_GT(state, 1);
    EXPECT_LT(state, 25);
    screen.sendKeys("Enter");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
    EXPECT_FALSE(readWholeFile(scene.backup()).empty());
}

// Polls the pane until the condition holds; false after 15 seconds.
template <typename Condition>
bool waitFor(Condition condition)
{
    for (int tries = 0; tries < 300; ++tries) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The banner on line 1, the notice on the last line, and the progress
// window over the whole area between them: its title on line 2, its
// buttons on the line above the notice's.
void expectScreenOfLines(TmuxScreen& screen, int lines)
{
    std::string banner = programBanner();
    EXPECT_EQ(banner, screen.line(1).substr(0, banner.size())) << screen.capture();
    EXPECT_NE("", screen.line(lines)) << screen.capture();
    EXPECT_EQ(2, lineWith(screen, "Saving", lines)) << screen.capture();
    int buttons = lineWith(screen, "Ok", lines);
    EXPECT_GE(buttons, lines - 3) << screen.capture();
    EXPECT_LT(buttons, lines) << screen.capture();
}

// -tuix follows the terminal: 100 x 40, then 90 x 30 after a resize, the
// screen lines written again and the window placed again in the new area.
TEST(TextInterfaceInTerminal, ExtendedScreenFollowsTheTerminalThroughAResize)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    SaveScene scene(64);
    TmuxScreen screen(100, 40, programLine("-tuix -s -f " + scene.options()));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("State: ended.")) << screen.capture();
    expectScreenOfLines(screen, 40);

    ASSERT_TRUE(screen.resize(90, 30));
    ASSERT_TRUE(waitFor([&] {
        int buttons = lineWith(screen, "Ok", 30);
        return !screen.line(30).empty() && buttons > 0 && buttons < 30;
    })) << screen.capture();
    expectScreenOfLines(screen, 30);
    screen.sendKeys("Enter");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

// A large image saved with the strongest compression leaves the time to
// press Escape while it runs.
TEST(TextInterfaceInTerminal, EscapeThenYesStopsTheSaveAsCancelled)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    SaveScene scene(160 * 1024, "def_level=9\n");
    TmuxScreen screen(80, 25, programLine("-s -f " + scene.options()));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("State: running")) << screen.capture();
    screen.sendKeys("Escape");
    ASSERT_TRUE(screen.waitForText("Confirmation")) << screen.capture();
    screen.sendKeys("M-y");
    EXPECT_EQ(2, screen.waitForExit()) << screen.capture();
}

TEST(TextInterfaceInTerminal, TooSmallTerminalsAreRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    static const struct {
        int columns;
        int lines;
        const char* interface;
        const char* message;
    } cases[] = {
        { 79, 25, "-tui", "Terminal is too small (79*25). It must be at least 80*25." },
        { 80, 20, "-tuix", "Terminal is too small (80*20). It must be at least 80*24." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interface);
        TmuxScreen screen(c.columns, c.lines, programLine(c.interface));
        std::string reason;
        ASSERT_TRUE(screen.started(&reason)) << reason;
        // The stop waits for Return before it ends the run.
        ASSERT_TRUE(screen.waitForText(c.message)) << screen.capture();
        screen.sendKeys("Enter");
        EXPECT_EQ(1, screen.waitForExit()) << screen.capture();
    }
}

// With no switch the program opens its action menu under the banner; the
// resident driver's two actions are not offered, and Escape, which the menu
// does not allow, leaves it open: the keys after it still reach the menu.
TEST(TextInterfaceInTerminal, NoSwitchOpensTheMenuThatEscapeDoesNotClose)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, programLine(""));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("Action choice")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("Save an element.")) << screen.capture();
    std::string banner = programBanner();
    EXPECT_EQ(banner, screen.line(1).substr(0, banner.size())) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "Simulate an element.", 25)) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "Get information from driver.", 25)) << screen.capture();

    // A key typed within the escape delay would be read with the Escape as
    // one sequence: the time the program is given to stop also keeps them
    // apart, and passes that delay by far.
    screen.sendKeys("Escape");
    EXPECT_EQ(-1, screen.waitForExit(2500)) << screen.capture();
    EXPECT_NE(0, lineWith(screen, "Action choice", 25)) << screen.capture();
    screen.sendKeys("F1");
    ASSERT_TRUE(screen.waitForText("This window requests you action")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("This window requests you action")) << screen.capture();
    EXPECT_NE(0, lineWith(screen, "Action choice", 25)) << screen.capture();
}

// The action menu at 80 x 25 in either language: its last row shows, its
// longest row shows whole, and no line reaches the last column (the window
// keeps a blank column at each side, and no scroll bar is drawn there).
TEST(TextInterfaceInTerminal, MenuOfEitherLanguageFitsTheScreen)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    static const struct { const char* switches; const char* title; const char* longest; const char* last; } cases[] = {
        { "", "Action choice", "Use copy of FAT32/NTFS boot sector or ext2/ext3/ext4 superblock.",
          "Load an options or marker file." },
        { "-l fr", "Choix de l'action", "Utiliser la copie du secteur de boot FAT32/NTFS ou superbloc ext2/ext3/ext4.",
          "Charger un fichier d'options ou un fichier marqueur." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TmuxScreen screen(80, 25, programLine(c.switches));
        std::string reason;
        ASSERT_TRUE(screen.started(&reason)) << reason;
        ASSERT_TRUE(screen.waitForText(c.title)) << screen.capture();
        ASSERT_TRUE(screen.waitForText(c.last)) << screen.capture();
        int row = lineWith(screen, c.longest, 25);
        ASSERT_NE(0, row) << screen.capture();
        std::string text = screen.line(row);
        EXPECT_EQ(c.longest, text.substr(text.find_first_not_of(' '))) << screen.capture();
        for (int number = 2; number <= 24; ++number) {
            std::string line = screen.line(number);
            size_t characters = 0;
            for (unsigned char byte : line)
                characters += (byte & 0xC0) != 0x80;
            EXPECT_LT(characters, 80u) << "line " << number << "\n" << screen.capture();
        }
    }
}

// A key typed before the first window is up (the program is still starting)
// reaches that window: F1 typed at once opens the menu's help.
TEST(TextInterfaceInTerminal, AKeyTypedBeforeTheMenuReachesIt)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, programLine(""));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    screen.sendKeys("F1");
    ASSERT_TRUE(screen.waitForText("This window requests you action")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("This window requests you action")) << screen.capture();
    EXPECT_NE(0, lineWith(screen, "Action choice", 25)) << screen.capture();
}

// Keys typed while the program starts, before the terminal is in its mode,
// come in as that mode took them (Return as a line feed, the arrows in
// their normal-mode form) and still choose in the first question, full
// screen and line by line.
TEST(TextInterfaceInTerminal, KeysTypedAtStartChooseInTheFirstQuestion)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    static const struct {
        const char* interface;
        std::vector<std::string> keys;
        const char* shown;   // what the chosen action asks first
    } cases[] = {
        { "", { "Enter" }, "Support choice" },
        { "", { "Down", "Down", "Down", "Down", "Up", "Enter" }, "Source file number 1" },
        { "-cui", { "3", "Enter" }, "Do you want to mount a partition ?" },
    };
    for (const auto& c : cases) {
        std::string typed;
        for (const std::string& key : c.keys)
            typed += key + " ";
        SCOPED_TRACE(std::string(c.interface) + " " + typed);
        TmuxScreen screen(80, 25, programLine(c.interface));
        std::string reason;
        ASSERT_TRUE(screen.started(&reason)) << reason;
        for (const std::string& key : c.keys)
            screen.sendKeys(key);
        EXPECT_TRUE(screen.waitForText(c.shown)) << screen.capture();
    }
}

// Keys of one burst are each decoded: Ctrl+Insert as tmux sends it and F1
// right behind it open the help; Escape and Enter together are Escape,
// which the menu ignores, and Enter, which takes its first action.
TEST(TextInterfaceInTerminal, KeysSentInOneBurstBehindASequenceAreKept)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, programLine(""));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("Save an element.")) << screen.capture();
    screen.sendHex("1b 5b 32 3b 35 7e 1b 4f 50");
    ASSERT_TRUE(screen.waitForText("This window requests you action")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("This window requests you action")) << screen.capture();
    screen.sendHex("1b 0d");
    EXPECT_TRUE(screen.waitForTextGone("Action choice")) << screen.capture();
}

// A backup limited to small files without automatic naming asks for each
// next file: the file choice with its "Next file" window, then the size of
// the new file; after Ok the progress window is back and the save ends.
TEST(TextInterfaceInTerminal, SplitSaveAsksForTheNextFileThenShowsItsProgressAgain)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    SaveScene scene(96, "max_size=64KB\nautomatic_naming=no\n");
    TmuxScreen screen(80, 25, programLine("-s -f " + scene.options()));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("Next file")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("File has been filled up")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("Destination file number 2")) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "Saving element", 25)) << screen.capture();
    // Ok on the name offered, then the size offered for the new file.
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForText("Maximum file size")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForText("State: ended.")) << screen.capture();
    EXPECT_EQ(2, lineWith(screen, "Saving element", 25)) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "Next file", 25)) << screen.capture();
    EXPECT_NE(0, lineWith(screen, scene.scratch.file("disk.001"), 25)) << screen.capture();
    screen.sendKeys("Enter");
    // A name chosen during the run leaves the options behind it: no new
    // options file.
    ASSERT_TRUE(screen.waitForText("Options file")) << screen.capture();
    screen.sendKeys("M-n");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
    EXPECT_FALSE(readWholeFile(scene.backup()).empty());
    EXPECT_FALSE(readWholeFile(scene.scratch.file("disk.001")).empty());
}

// The pane line whose text, blanks around it cut, is exactly text, or 0.
int lineOnly(TmuxScreen& screen, const std::string& text, int lines)
{
    for (int number = 1; number <= lines; ++number) {
        std::string line = screen.line(number);
        size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.substr(first) == text)
            return number;
    }
    return 0;
}

// F1 in a dialog that has help opens a dialog titled "Help" over it, with
// the dialog's help text; closing it brings the dialog back.
TEST(TextInterfaceInTerminal, F1InADialogWithHelpOpensTheHelpDialog)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    TmuxScreen screen(80, 25, programLine(""));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("Action choice")) << screen.capture();
    EXPECT_EQ(0, lineOnly(screen, "Help", 25)) << screen.capture();
    screen.sendKeys("F1");
    ASSERT_TRUE(screen.waitForText("This window requests you action")) << screen.capture();
    int title = lineOnly(screen, "Help", 25);
    EXPECT_EQ(2, title) << screen.capture();
    EXPECT_LT(title, lineWith(screen, "This window requests you action", 25)) << screen.capture();
    screen.sendKeys("Escape");
    ASSERT_TRUE(screen.waitForTextGone("This window requests you action")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("Action choice")) << screen.capture();
}

// The backup file of a save chosen by typing in the file choice: a pattern
// filters the lists, a directory name enters it and brings "*" back, a name
// there becomes the backup.
TEST(TextInterfaceInTerminal, BackupFileChosenByPatternDirectoryAndName)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    SaveScene scene(64, "def_level=1\n", false);
    const std::string top = scene.scratch.file("sets");
    ASSERT_EQ(0, mkdir(top.c_str(), 0700));
    ASSERT_EQ(0, mkdir((top + "/weekly").c_str(), 0700));
    for (const char* name : { "monday.000", "notes.txt", "weekly/friday.000", "weekly/readme.txt" })
        SaveScene::writeText(top + "/" + name, "x\n");
    TmuxScreen screen(80, 25, "cd '" + top + "' && " + programLine("-s -f " + scene.options()));
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("Destination file number 1")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("notes.txt")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("File: *")) << screen.capture();

    clearNameLine(screen);
    screen.sendKeys("*.000");
    screen.sendKeys("Enter");
    EXPECT_TRUE(screen.waitForTextGone("notes.txt")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("monday.000")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("File: *.000")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("weekly")) << screen.capture();

    clearNameLine(screen);
    screen.sendKeys("weekly");
    screen.sendKeys("Enter");
    EXPECT_TRUE(screen.waitForText(top + "/weekly")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("readme.txt")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("friday.000")) << screen.capture();
    EXPECT_TRUE(screen.waitForTextGone("File: *.000")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("File: *")) << screen.capture();

    clearNameLine(screen);
    screen.sendKeys("saturday.000");
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForText("Maximum file size")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForText("State: ended.")) << screen.capture();
    EXPECT_TRUE(screen.waitForText(top + "/weekly/saturday.000")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForText("Options file")) << screen.capture();
    screen.sendKeys("M-n");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
    EXPECT_FALSE(readWholeFile(top + "/weekly/saturday.000").empty());
}

}  // namespace
