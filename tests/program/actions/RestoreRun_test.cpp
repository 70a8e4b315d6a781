// A restore driven through a terminal: when no element fits the backup the
// options named, the user goes back to choose another backup, and the
// names from the options are forgotten, so the one chosen is the one
// restored. A device that the host has mounted is refused as mounted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "support/ConsoleRows.h"
#include "support/LoopDevice.h"
#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestMount.h"
#include "support/TestPaths.h"

TEST(RestoreRun, AnotherBackupWhenNoDestinationFits)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string first = scratch.file("first.img");
    std::string second = scratch.file("second.img");
    ASSERT_EQ(runCommand("dd if=/dev/urandom of=" + first + " bs=1M count=2 status=none && "
                         "dd if=/dev/urandom of=" + second + " bs=1M count=3 status=none"),
              0);
    for (const char* name : { "first", "second" }) {
        std::string options = scratch.file(std::string(name) + ".opt");
        std::ofstream(options) << "raw_file=" << scratch.file(std::string(name) + ".img")
                               << "\nfilesystem=no\nfile=" << scratch.file(std::string(name) + ".000")
                               << "\nautomatic_naming=yes\nmax_size=1\ndef_level=6\nquit=yes\n";
        ProgramRun saved = runBatch({ "-s", "-f", options });
        ASSERT_EQ(saved.status, 0) << saved.output;
    }
    std::string restoreOptions = scratch.file("restore.opt");
    // As an options file written after a save lists them: every file.
    std::ofstream(restoreOptions) << "file=" << scratch.file("first.000") << "\nfile="
                                  << scratch.file("first.001") << "\nautomatic_naming=yes\nquit=yes\n";
    std::string restored = scratch.file("restored.img");

    PtySession session([&] { execBatch({ "-r", "-f", restoreOptions }); });
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    // Fenced, the run sees none of the machine's elements: none fits.
    int another = rowNumber(session.lines(), "Try with another source.");
    ASSERT_GE(another, 0) << session.lines();
    session.send(std::to_string(another) + "\r");
    // The dialog asks again: the options' first.000 is not reopened.
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Source file number 1", 60000)) << session.lines();
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    session.send(scratch.file("second.000") + "\r");
    ASSERT_TRUE(session.expect("Use automatic naming", 60000)) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.expect("Create log file", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    int create = rowNumber(session.lines(), "Create raw file");
    ASSERT_GE(create, 0) << session.lines();
    session.send(std::to_string(create) + "\r");
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    session.send(restored + "\r");
    ASSERT_TRUE(session.expect("End of execution.", 60000)) << session.lines();
    ASSERT_TRUE(session.finish(60000));
    EXPECT_TRUE(session.exited() && session.status() == 0) << session.lines();
    EXPECT_EQ(runCommand("cmp -s " + second + " " + restored), 0);
    // Nothing was taken from the forgotten list.
    EXPECT_EQ(session.lines().find("is incorrect"), std::string::npos) << session.lines();
}

// With no element named, the list of destinations is the fence's: no disk
// or device of the machine, only the raw files the test names. The one
// modified is the test's own image.
TEST(RestoreRun, FencedListShowsOnlyTheTestsOwnImages)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string source = scratch.file("source.img");
    std::string target = scratch.file("target.img");
    ASSERT_EQ(runCommand("dd if=/dev/urandom of=" + source + " bs=1M count=2 status=none && truncate -s 2M " +
                         target),
              0);
    std::string saveOptions = scratch.file("save.opt");
    std::ofstream(saveOptions) << "raw_file=" << source << "\nfilesystem=no\nfile=" << scratch.file("set.000")
                               << "\nautomatic_naming=yes\ndef_level=6\nquit=yes\n";
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;

    std::string restoreOptions = scratch.file("restore.opt");
    std::ofstream(restoreOptions) << "file=" << scratch.file("set.000") << "\nautomatic_naming=yes\nquit=yes\n";
    PtySession session([&] { execBatch({ "-r", "-f", restoreOptions }); });
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    // The rows are the dialog's own and the raw files; no element of the
    // machine fits, none is even named.
    std::string list = session.lines();
    static const char* const kRows[] = { "Select a support to see why it is not displayed.",
                                         "Try with another source.", "Create raw file", "Modify raw file" };
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(rowNumber(list, kRows[row]), row) << list;
    EXPECT_EQ(list.find("\n  4: "), std::string::npos) << list;
    EXPECT_EQ(list.find("/dev/"), std::string::npos) << list;
    session.send("3\r");
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    session.send(target + "\r");
    // Once named, the test's image is the one element that agrees.
    ASSERT_TRUE(session.expect("Element that can agree are following:", 60000)) << session.lines();
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    std::string agreeing = session.lines().substr(session.lines().rfind("Element that can agree"));
    EXPECT_EQ(rowNumber(agreeing, "drive raw file"), -1) << agreeing;   // the size column follows
    EXPECT_NE(agreeing.find("  0:     | drive raw file "), std::string::npos) << agreeing;
    EXPECT_EQ(rowNumber(agreeing, "Select a support to see why it is not displayed."), 1) << agreeing;
    EXPECT_EQ(agreeing.find("\n  4: "), std::string::npos) << agreeing;
    EXPECT_EQ(agreeing.find("/dev/"), std::string::npos) << agreeing;
    session.send("0\r");
    ASSERT_TRUE(session.expect("Do you confirm the choice of this element?", 60000)) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.expect("End of execution.", 60000)) << session.lines();
    ASSERT_TRUE(session.finish(60000));
    EXPECT_TRUE(session.exited() && session.status() == 0) << session.lines();
    EXPECT_EQ(runCommand("cmp -s " + source + " " + target), 0);
}

// A device the host has mounted, named by the options, is refused as
// mounted, for a restore onto it as for a save of it, and nothing is
// written: the run says what to undo rather than that no element agrees.
TEST(RestoreRun, MountedDeviceIsRefusedAsMounted)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string source = scratch.file("source.img");
    std::string target = scratch.file("target.img");
    std::string before = scratch.file("before.img");
    std::string point = scratch.file("mounted");
    ASSERT_EQ(runCommand("PATH=$PATH:/sbin:/usr/sbin; truncate -s 16M " + source + " " + target +
                         " && mkfs.ext4 -q -F " + source + " && mkfs.ext4 -q -F " + target +
                         " && cp " + target + " " + before + " && mkdir " + point),
              0);
    std::string saveOptions = scratch.file("save.opt");
    std::ofstream(saveOptions) << "raw_file=" << source << "\nfilesystem=ext2\nfile="
                               << scratch.file("set.000") << "\nautomatic_naming=yes\nquit=yes\n";
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;

    LoopDevice loop(target);
    if (loop.path().empty())
        GTEST_SKIP() << loop.reason();
    TestMount mount(point);
    if (!mount.mount("-t ext4 -o ro " + loop.path()))
        GTEST_SKIP() << "the loop device could not be mounted here";
    std::string restoreOptions = scratch.file("restore.opt");
    std::ofstream(restoreOptions) << "file=" << scratch.file("set.000")
                                  << "\nautomatic_naming=yes\ndevice=" << loop.path() << "\nquit=yes\n";
    std::string deviceSaveOptions = scratch.file("device.opt");
    std::ofstream(deviceSaveOptions) << "device=" << loop.path() << "\nfilesystem=no\nfile="
                                     << scratch.file("copy.000") << "\nquit=yes\n";
    const std::pair<const char*, std::string> cases[] = {
        { "-r", restoreOptions },
        { "-s", deviceSaveOptions },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ProgramRun run = runBatch({ c.first, "-f", c.second });
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Support is currently in use through Linux access, unmount it before."),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("No element agrees"), std::string::npos) << run.output;
    }
    mount.unmount();
    EXPECT_EQ(runCommand("cmp -s " + before + " " + target), 0);
}
