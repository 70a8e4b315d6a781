// The explorer of the full-screen interface in a real terminal (tmux), run
// by the real program over a FAT image that mkfs.fat made and mcopy filled:
// sorting by size, selecting by pattern, walking in and out of a directory,
// Delete ignored in the tree, making a directory and removing a file,
// copying a file out, the hex window left unsaved, and a backup set of the
// image explored read-only; over an ext4 image, a text file edited and
// viewed. mtools, fsck.fat, debugfs and e2fsck judge the images afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/ProgramFence.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"
#include "support/TmuxScreen.h"

namespace {

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// The first pane line holding text, or 0; one capture.
int lineWith(TmuxScreen& screen, const std::string& text)
{
    std::istringstream pane(screen.capture());
    std::string line;
    for (int number = 1; std::getline(pane, line); ++number)
        if (line.find(text) != std::string::npos)
            return number;
    return 0;
}

// The milliseconds from typing the keys to the text going from the pane,
// or -1 when it stays.
long millisecondsUntilGone(TmuxScreen& screen, const std::string& keys, const std::string& text)
{
    std::chrono::steady_clock::time_point typed = std::chrono::steady_clock::now();
    screen.sendKeys(keys);
    if (!screen.waitForTextGone(text))
        return -1;
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typed)
        .count();
}

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// A FAT16 image holding the directory ADIR and three files of distinct
// sizes, explored from the start of the program as a user would.
class ExplorerInTerminal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat or mtools missing";
        image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, 16, 16384));
        bool ok = false;
        mtoolsRun("mmd", image, "::/ADIR", &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(putFatFile(image, scratch.file("big.bin"), "::/BIG.BIN", 3000, 7));
        writeFile(scratch.file("mid.txt"), std::string(100, 'm'));
        mtoolsRun("mcopy", image, scratch.file("mid.txt") + " ::/MID.TXT", &ok);
        ASSERT_TRUE(ok);
        writeFile(scratch.file("small.txt"), "small txt\n");
        mtoolsRun("mcopy", image, scratch.file("small.txt") + " ::/SMALL.TXT", &ok);
        ASSERT_TRUE(ok);
    }

    // The program exploring the options' element on an 80 x 25 xterm.
    std::string exploreLine(const std::string& switches, const std::string& options)
    {
        return std::string("env TERM=xterm ") + programPath() + " -term no " + switches + " -f " + options;
    }
    std::string imageOptions()
    {
        std::string path = scratch.file("explore.opt");
        writeFile(path, "raw_file=" + image + "\n");
        return path;
    }

    // Waits for the explorer over the root with its rows: one shown, and
    // the counter.
    void waitForRoot(TmuxScreen& screen, const std::string& row = "SMALL", const std::string& counter = "1/4")
    {
        std::string reason;
        ASSERT_TRUE(screen.started(&reason)) << reason;
        ASSERT_TRUE(screen.waitForText("10 quit")) << screen.capture();
        ASSERT_TRUE(screen.waitForText(row)) << screen.capture();
        ASSERT_TRUE(screen.waitForText(counter)) << screen.capture();
    }

    // F2 in the editor, the file choice accepted as it comes: the text
    // goes over the edited file.
    void saveOverItself(TmuxScreen& screen)
    {
        screen.sendKeys("F2");
        ASSERT_TRUE(screen.waitForText("Save as")) << screen.capture();
        screen.sendKeys("Enter");
        ASSERT_TRUE(screen.waitForTextGone("Save as")) << screen.capture();
    }

    // Moves the focus from the tree to the files table.
    void focusTable(TmuxScreen& screen) { screen.sendKeys("Tab"); }

    ScratchDirectory scratch;
    std::string image;
};

// F2 "By size" puts the files, smallest first, before the directory; F3
// "*.TXT" selects the two text files and the counter says so; Enter on a
// directory enters it and Enter on ".." comes back; Delete while the tree
// has the focus removes nothing; F10 ends the run with status 0.
TEST_F(ExplorerInTerminal, SortSelectWalkAndQuit)
{
    TmuxScreen screen(80, 25, exploreLine("-e", imageOptions()));
    waitForRoot(screen);
    EXPECT_TRUE(screen.waitForText("Directories:")) << screen.capture();

    // Delete in the tree: nothing is asked; the next key's dialog shows
    // that it was read.
    screen.sendKeys("DC");
    screen.sendKeys("F2");
    ASSERT_TRUE(screen.waitForText("Files order")) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "Confirmation")) << screen.capture();
    screen.sendKeys("Down");
    screen.sendKeys("Down");
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("Files order")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("<DIR>")) << screen.capture();
    int small = lineWith(screen, "SMALL");
    int mid = lineWith(screen, "MID");
    int big = lineWith(screen, "BIG");
    int directory = lineWith(screen, "<DIR>");
    EXPECT_LT(small, mid) << screen.capture();
    EXPECT_LT(mid, big) << screen.capture();
    EXPECT_LT(big, directory) << screen.capture();

    screen.sendKeys("F3");
    ASSERT_TRUE(screen.waitForText("Select files named:")) << screen.capture();
    screen.sendKeys("*.TXT");
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("Select files named:")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("2/4")) << screen.capture();

    // Back to the order by name: ADIR is the first row, selected alone.
    screen.sendKeys("F2");
    ASSERT_TRUE(screen.waitForText("Files order")) << screen.capture();
    screen.sendKeys("Up");
    screen.sendKeys("Up");
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForText("1/4")) << screen.capture();
    focusTable(screen);
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForText("/ADIR")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("1/1")) << screen.capture();
    EXPECT_TRUE(screen.waitForTextGone("SMALL")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForText("SMALL")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("1/4")) << screen.capture();

    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
    EXPECT_TRUE(contains(mtoolsRun("mdir", image, "::/"), "SMALL")) << mtoolsRun("mdir", image, "::/");
}

// Escape acts at once and loses no key. A lone Escape closes "Files
// order" in a fraction of a second (printed; the program used to wait a
// second of its own behind curses' second); F2 typed 0.3 s after the
// Escape that closes "Select files named:", or with it in one burst, opens
// "Files order"; Down 0.3 s after the Escape that closes it reaches the
// table, whose second row F9 then asks about.
TEST_F(ExplorerInTerminal, EscapeActsAtOnceAndLosesNoKey)
{
    // Keys are read as wide characters in a UTF-8 locale: F2 behind an
    // Escape was lost there only.
    TmuxScreen screen(80, 25, "env LANG=C.UTF-8 " + exploreLine("-e", imageOptions()));
    waitForRoot(screen);
    focusTable(screen);
    // Enter, which no delay holds, measures the terminal's round trip.
    screen.sendKeys("F2");
    ASSERT_TRUE(screen.waitForText("Files order")) << screen.capture();
    long roundTrip = millisecondsUntilGone(screen, "Enter", "Files order");
    screen.sendKeys("F2");
    ASSERT_TRUE(screen.waitForText("Files order")) << screen.capture();
    long closing = millisecondsUntilGone(screen, "Escape", "Files order");
    printf("[ measured ] a lone Escape closed the dialog in %ld ms, Enter in %ld ms\n", closing, roundTrip);
    RecordProperty("escape_closes_ms", (int)closing);
    RecordProperty("enter_closes_ms", (int)roundTrip);
    ASSERT_NE(-1, roundTrip) << screen.capture();
    ASSERT_NE(-1, closing) << screen.capture();
    // Beyond Enter's round trip, Escape may wait only its short delay: the
    // bound is far above that delay and far below the two seconds it took,
    // and a loaded machine slows both keys alike.
    EXPECT_LT(closing - roundTrip, 1000) << screen.capture();

    screen.sendKeys("F3");
    ASSERT_TRUE(screen.waitForText("Select files named:")) << screen.capture();
    screen.sendKeys("Escape");
    usleep(300000);
    screen.sendKeys("F2");
    ASSERT_TRUE(screen.waitForText("Files order")) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "Select files named:")) << screen.capture();
    // Escape and F2 (Escape 'O' 'Q') in one burst, within the delay: the
    // Escape closes "Select files named:" and F2 opens "Files order".
    screen.sendKeys("Escape");
    ASSERT_TRUE(screen.waitForTextGone("Files order")) << screen.capture();
    screen.sendKeys("F3");
    ASSERT_TRUE(screen.waitForText("Select files named:")) << screen.capture();
    screen.sendHex("1b 1b 4f 51");
    ASSERT_TRUE(screen.waitForText("Files order")) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "Select files named:")) << screen.capture();

    // Rows by name: ADIR, BIG, MID, SMALL; the table stands on ADIR.
    screen.sendKeys("Escape");
    usleep(300000);
    screen.sendKeys("Down");
    ASSERT_TRUE(screen.waitForTextGone("Files order")) << screen.capture();
    screen.sendKeys("F9");
    ASSERT_TRUE(screen.waitForText("BIG.BIN?")) << screen.capture();
    screen.sendKeys("M-n");
    ASSERT_TRUE(screen.waitForText("Removing has ended.")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("Removing has ended.")) << screen.capture();

    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

// F1 shows the explorer's help at 80 x 25 with its longest lines whole:
// they lost their ends behind a horizontal scroll bar while dialogs kept a
// column of the screen free at each side. Pages are turned until each
// shows.
TEST_F(ExplorerInTerminal, HelpShowsItsLongestLinesWhole)
{
    static const char* const kLongest[] = {
        "key to hide them. You can double click on name or hit enter key to make this",
        "Number of selected files is displayed at bottom of the list with total number",
        " - F6: copy a set of files. In case only one file is selected you can change",
        " - F9, delete or backspace: remove currently selected files and directories.",
    };
    TmuxScreen screen(80, 25, exploreLine("-e", imageOptions()));
    waitForRoot(screen);
    screen.sendKeys("F1");
    ASSERT_TRUE(screen.waitForText("This window allows exploring a partition.")) << screen.capture();
    int pages = 0;
    for (const char* line : kLongest) {
        bool shown = screen.waitForText(line, 1000);
        while (!shown && pages < 4) {
            screen.sendKeys("NPage");
            ++pages;
            shown = screen.waitForText(line, 1000);
        }
        EXPECT_TRUE(shown) << line << "\n" << screen.capture();
    }
    screen.sendKeys("Escape");
    ASSERT_TRUE(screen.waitForTextGone("This window allows exploring")) << screen.capture();
    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

// F8 makes a directory that mdir then lists; F9 on a file and Yes removes
// it; fsck.fat finds the image clean.
TEST_F(ExplorerInTerminal, MakeDirectoryAndRemoveAFile)
{
    TmuxScreen screen(80, 25, exploreLine("-e", imageOptions()));
    waitForRoot(screen);
    screen.sendKeys("F8");
    ASSERT_TRUE(screen.waitForText("Directory creation")) << screen.capture();
    screen.sendKeys("NEWDIR");
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("Directory creation")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("NEWDIR")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("1/5")) << screen.capture();

    // Rows by name: ADIR, BIG, MID, NEWDIR, SMALL; the third is MID.
    focusTable(screen);
    screen.sendKeys("Down");
    screen.sendKeys("Down");
    screen.sendKeys("F9");
    ASSERT_TRUE(screen.waitForText("MID.TXT?")) << screen.capture();
    screen.sendKeys("M-y");
    ASSERT_TRUE(screen.waitForText("Removing has ended.")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("Files: 1/1")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("Removing has ended.")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("1/4")) << screen.capture();
    EXPECT_TRUE(screen.waitForTextGone("MID")) << screen.capture();

    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
    std::string listing = mtoolsRun("mdir", image, "-b ::/");
    EXPECT_TRUE(contains(listing, "NEWDIR")) << listing;
    EXPECT_FALSE(contains(listing, "MID.TXT")) << listing;
    EXPECT_TRUE(contains(listing, "SMALL.TXT")) << listing;
    std::string check;
    EXPECT_EQ(0, fsckFat(image, &check)) << check;
}

// A backup set of the image, saved by the program in batch, is explored
// through its simulated element, which may not be written: no add, mkdir
// or del button, and Delete on a file row asks nothing.
TEST_F(ExplorerInTerminal, BackupIsExploredWithoutTheWritingButtons)
{
    std::string set = scratch.file("fat.000");
    std::string saveOptions = scratch.file("save.opt");
    writeFile(saveOptions, "raw_file=" + image + "\nfilesystem=no\nfile=" + set + "\nquit=yes\n");
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;
    std::string exploreOptions = scratch.file("backup.opt");
    writeFile(exploreOptions, "file=" + set + "\n");

    TmuxScreen screen(80, 25, exploreLine("-v", exploreOptions));
    waitForRoot(screen);
    std::string shown = screen.capture();
    EXPECT_TRUE(contains(shown, "1 help")) << shown;
    EXPECT_TRUE(contains(shown, "6 copy")) << shown;
    EXPECT_FALSE(contains(shown, "7 add")) << shown;
    EXPECT_FALSE(contains(shown, "8 mkdir")) << shown;
    EXPECT_FALSE(contains(shown, "9 del")) << shown;

    // Delete on the BIG.BIN row: nothing is asked, nothing refused; the
    // next key's dialog shows that it was read.
    focusTable(screen);
    screen.sendKeys("Down");
    screen.sendKeys("DC");
    screen.sendKeys("F2");
    ASSERT_TRUE(screen.waitForText("Files order")) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "BIG.BIN?")) << screen.capture();
    EXPECT_EQ(0, lineWith(screen, "read-only")) << screen.capture();
    screen.sendKeys("Escape");
    ASSERT_TRUE(screen.waitForTextGone("Files order")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("BIG")) << screen.capture();

    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

// F6 on one file asks "Copy destination" through the file choice and, the
// host's names being no UTF-16, whether to copy; the copy at the host path
// typed there holds the bytes mtype reads.
TEST_F(ExplorerInTerminal, CopyOneFileToTheHost)
{
    std::string target = scratch.file("copied.bin");
    TmuxScreen screen(80, 25, exploreLine("-e", imageOptions()));
    waitForRoot(screen);
    focusTable(screen);
    screen.sendKeys("Down");
    screen.sendKeys("F6");
    ASSERT_TRUE(screen.waitForText("Copy destination")) << screen.capture();
    clearNameLine(screen);
    screen.sendKeys(target);
    screen.sendKeys("Enter");
    // The host's names are not UTF-16: the copy asks first.
    ASSERT_TRUE(screen.waitForText("Do you confirm you want to copy files?")) << screen.capture();
    screen.sendKeys("M-y");
    ASSERT_TRUE(screen.waitForText("Copying has ended.")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("Files: 1/1")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("Errors list: 0")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_TRUE(screen.waitForTextGone("Copying has ended.")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("1/4")) << screen.capture();
    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();

    std::string original = scratch.file("mtype.bin");
    writeFile(original, fatFileBytes(image, "::/BIG.BIN"));
    std::string sums = runTool("sha256sum " + original + " " + target);
    std::istringstream lines(sums);
    std::string first, second, name;
    lines >> first >> name >> second >> name;
    EXPECT_EQ(64u, first.size()) << sums;
    EXPECT_EQ(first, second) << sums;
}

// F5 on a text file of an ext4 image that mke2fs filled: the text typed
// and saved over the file itself (F2, the file choice accepted as it
// comes), once longer and once of the same size, is what debugfs then
// reads, and e2fsck finds the image clean; F4 shows the new text and
// typing does not change it.
TEST_F(ExplorerInTerminal, EditATextFileOfAnExt4Image)
{
    std::string mke2fs = findTool("mke2fs"), debugfs = findTool("debugfs");
    if (mke2fs.empty() || debugfs.empty())
        GTEST_SKIP() << "mke2fs or debugfs missing";
    std::string tree = scratch.file("tree");
    bool made = false;
    runTool("mkdir " + tree, &made);
    ASSERT_TRUE(made);
    writeFile(tree + "/note.txt", "hello world\n");
    std::string ext4 = scratch.file("ext4.img");
    runTool(mke2fs + " -q -F -t ext4 -d " + tree + " " + ext4 + " 16M", &made);
    ASSERT_TRUE(made);
    std::string options = scratch.file("ext4.opt");
    writeFile(options, "raw_file=" + ext4 + "\n");

    TmuxScreen screen(80, 25, exploreLine("-e", options));
    waitForRoot(screen, "note", "1/3");
    // Rows by name: "..", lost+found, note.txt.
    focusTable(screen);
    screen.sendKeys("Down");
    screen.sendKeys("Down");

    screen.sendKeys("F5");
    ASSERT_TRUE(screen.waitForText("hello world")) << screen.capture();
    screen.sendKeys("new ");
    ASSERT_TRUE(screen.waitForText("new hello world")) << screen.capture();
    saveOverItself(screen);
    // Typing over the first letter keeps the size: saved in place.
    for (int i = 0; i < 4; ++i)
        screen.sendKeys("Left");
    ASSERT_TRUE(screen.waitForText("L1:C1")) << screen.capture();
    screen.sendKeys("IC");
    screen.sendKeys("N");
    ASSERT_TRUE(screen.waitForText("New hello world")) << screen.capture();
    saveOverItself(screen);
    screen.sendKeys("F10");
    ASSERT_TRUE(screen.waitForTextGone("New hello world")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("10 quit")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("16|")) << screen.capture();

    // The listing was read again: row 0 is selected anew.
    screen.sendKeys("Down");
    screen.sendKeys("Down");
    screen.sendKeys("F4");
    ASSERT_TRUE(screen.waitForText("New hello world")) << screen.capture();
    screen.sendKeys("xyz");
    screen.sendKeys("F10");
    ASSERT_TRUE(screen.waitForTextGone("New hello world")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("10 quit")) << screen.capture();
    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();

    EXPECT_EQ("New hello world\n", debugfsRequest(ext4, "cat /note.txt"));
    std::string check;
    EXPECT_TRUE(e2fsckClean(ext4, &check)) << check;
}

// F5 on a FAT file holding a 0 byte opens the hex window; a byte typed
// over, F10 asks whether to save and No leaves the file as it was.
TEST_F(ExplorerInTerminal, HexWindowClosedWithoutSaving)
{
    const std::string bytes("ab\0cd\n", 6);
    writeFile(scratch.file("zero.dat"), bytes);
    bool ok = false;
    mtoolsRun("mcopy", image, scratch.file("zero.dat") + " ::/ZERO.DAT", &ok);
    ASSERT_TRUE(ok);

    TmuxScreen screen(80, 25, exploreLine("-e", imageOptions()));
    waitForRoot(screen, "ZERO", "1/5");
    // Rows by name: ADIR, BIG, MID, SMALL, ZERO.
    focusTable(screen);
    for (int i = 0; i < 4; ++i)
        screen.sendKeys("Down");
    screen.sendKeys("F5");
    ASSERT_TRUE(screen.waitForText("61 62 00 63 64 0A")) << screen.capture();
    screen.sendKeys("41");
    ASSERT_TRUE(screen.waitForText("41 62 00 63 64 0A")) << screen.capture();
    screen.sendKeys("F10");
    ASSERT_TRUE(screen.waitForText("Do you want to save it before exiting?")) << screen.capture();
    screen.sendKeys("M-n");
    ASSERT_TRUE(screen.waitForTextGone("41 62 00")) << screen.capture();
    ASSERT_TRUE(screen.waitForText("1/5")) << screen.capture();
    screen.sendKeys("F10");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();

    EXPECT_EQ(bytes, fatFileBytes(image, "::/ZERO.DAT"));
    std::string check;
    EXPECT_EQ(0, fsckFat(image, &check)) << check;
}

}  // namespace
