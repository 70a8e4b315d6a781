// A check of a damaged backup in a real terminal: the error box names the
// damaged file of the set, and closing it ends the run with status 1.
#include <gtest/gtest.h>

#include <string>

#include "support/HostTablesGuard.h"
#include "support/ProgramFence.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"
#include "support/TmuxScreen.h"

namespace {

TEST(CheckStopInTerminal, ErrorBoxNamesTheDamagedFile)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string data = scratch.file("data.bin");
    ASSERT_EQ(runCommand("head -c 2097152 /dev/urandom > " + data), 0);
    // Three files of 1 MiB; one data byte of the second is flipped.
    std::string base = scratch.file("bk");
    ASSERT_EQ(runCommand("python3 " + std::string(sourceDirectory()) +
                         "/tests/imaging/backup/backup_set.py write " + base + " " + data +
                         " --max 1048576 --type 0 --sectors 4096 >/dev/null"),
              0);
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

}  // namespace
