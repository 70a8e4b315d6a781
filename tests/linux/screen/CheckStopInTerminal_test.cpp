// A check of a backup in a real terminal: the error box names the damaged
// file of the set, and closing it ends the run with status 1; a sound set
// leaves the end text on the screen the shell gets back.
#include <gtest/gtest.h>

#include <string>

#include "support/HostTablesGuard.h"
#include "support/ProgramFence.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"
#include "support/TmuxScreen.h"

namespace {

// A set of files of at most maxBytes each in scratch, saved from random
// data of the given size; its base name.
std::string writeBackupSet(const ScratchDirectory& scratch, int dataBytes, int maxBytes)
{
    std::string data = scratch.file("data.bin");
    EXPECT_EQ(runCommand("head -c " + std::to_string(dataBytes) + " /dev/urandom > " + data), 0);
    std::string base = scratch.file("bk");
    EXPECT_EQ(runCommand("python3 " + std::string(sourceDirectory()) +
                         "/tests/imaging/backup/backup_set.py write " + base + " " + data + " --max " +
                         std::to_string(maxBytes) + " --type 0 --sectors " + std::to_string(dataBytes / 512) +
                         " >/dev/null"),
              0);
    return base;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(CheckStopInTerminal, ErrorBoxNamesTheDamagedFile)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    // Three files of 1 MiB; one data byte of the second is flipped.
    std::string base = writeBackupSet(scratch, 2097152, 1048576);
    std::string damaged = readWholeFile(base + ".001");
    damaged[70000] ^= 1;
    writeTextFile(base + ".001", damaged);
    std::string options = scratch.file("check.opt");
    writeTextFile(options, "file=" + base + ".000\nautomatic_naming=yes\n");

    TmuxScreen screen(80, 25, std::string("env TERM=xterm ") + programPath() + " -term no -t -f " + options);
    ASSERT_TRUE(screen.waitForText("Computed CRC is not equal to saved CRC.")) << screen.capture();
    std::string shown = screen.capture();
    EXPECT_NE(std::string::npos, shown.find("Error on reading file")) << shown;
    // The path may be cut to the box's width: its end names the file.
    EXPECT_NE(std::string::npos, shown.find("bk.001:")) << shown;
    screen.sendKeys("Enter");
    EXPECT_EQ(1, screen.waitForExit()) << screen.capture();
}

// The end text is written once the windows are gone, so it stays on the
// shell's screen, once, with nothing of the windows.
TEST(CheckStopInTerminal, SoundSetLeavesTheEndTextOnTheShellScreen)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string base = writeBackupSet(scratch, 1048576, 4194304);
    std::string options = scratch.file("check.opt");
    writeTextFile(options, "file=" + base + ".000\n");

    TmuxScreen screen(80, 25, std::string("env TERM=xterm ") + programPath() + " -term no -t -f " + options);
    ASSERT_TRUE(screen.waitForText("State: ended.")) << screen.capture();
    screen.sendKeys("Enter");
    ASSERT_EQ(0, screen.waitForExit()) << screen.capture();
    std::string shown = screen.captureWithHistory();
    EXPECT_EQ(1u, countOf(shown, "End of execution.")) << shown;
    EXPECT_EQ(0u, countOf(shown, "Testing file")) << shown;
}

}  // namespace
